// Folders of the program and of the user, and the path rules of the native side ("/" paths).
import { invoke } from './ipc'

export enum BaseDirectory {
  Resource = 'resource', // the program folder
  Home = 'home',
  Temp = 'temp',
  AppData = 'appData',
  AppLocalData = 'appLocalData',
  AppConfig = 'appConfig',
  AppCache = 'appCache',
  AppLog = 'appLog',
}

export const sep = '/'

function resolveDirectory(directory: BaseDirectory): Promise<string> {
  return invoke<string>('path:resolve_directory', { directory })
}

/** The program folder, where every path of the interface (`lanvora/...`) lies. */
export const resourceDir = () => resolveDirectory(BaseDirectory.Resource)
export const homeDir = () => resolveDirectory(BaseDirectory.Home)
export const tempDir = () => resolveDirectory(BaseDirectory.Temp)
export const appDataDir = () => resolveDirectory(BaseDirectory.AppData)
export const appLocalDataDir = () => resolveDirectory(BaseDirectory.AppLocalData)
export const appConfigDir = () => resolveDirectory(BaseDirectory.AppConfig)
export const appCacheDir = () => resolveDirectory(BaseDirectory.AppCache)
export const appLogDir = () => resolveDirectory(BaseDirectory.AppLog)

/** The parts joined by "/" and normalised; a trailing "/" of the last part is kept. */
export const join = (...paths: string[]) => invoke<string>('path:join', { paths })
export const normalize = (path: string) => invoke<string>('path:normalize', { path })
/** An absolute path, against the launcher's working directory, without a trailing "/". */
export const resolve = (...paths: string[]) => invoke<string>('path:resolve', { paths })
export const dirname = (path: string) => invoke<string>('path:dirname', { path })
/** The last name of the path, without `ext` when it ends with it. */
export const basename = (path: string, ext?: string) =>
  invoke<string>('path:basename', ext === undefined ? { path } : { path, ext })
/** The text after the last "." of the name, without the dot; "" when there is none. */
export const extname = (path: string) => invoke<string>('path:extname', { path })
export const isAbsolute = (path: string) => invoke<boolean>('path:is_absolute', { path })
