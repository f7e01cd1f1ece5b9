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

function resolveDirectory(directory: BaseDirectory): Promise<string> {
  return invoke<string>('path:resolve_directory', { directory })
}

/** The program folder, where every path of the interface (`lanvora/...`) lies. */
export const resourceDir = () => resolveDirectory(BaseDirectory.Resource)

/** The parts joined by "/" and normalised; a trailing "/" of the last part is kept. */
export const join = (...paths: string[]) => invoke<string>('path:join', { paths })
