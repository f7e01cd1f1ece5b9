// The file system of the native side. Every path of the interface is relative to the program
// folder and is called with `baseDir: BaseDirectory.Resource`; an absolute path stays as it is.
// Paths outside the granted scope are refused with "forbidden path: <path>" (`exists` may test any
// path).
import { invoke } from './ipc'
import { BaseDirectory } from './path'

export { BaseDirectory }

export interface BaseOptions {
  baseDir?: BaseDirectory
}

export interface DirEntry {
  name: string
  isDirectory: boolean
  isFile: boolean
  isSymlink: boolean
}

export interface MkdirOptions extends BaseOptions {
  recursive?: boolean // with its parents; no error when it exists
  mode?: number
}

export interface WriteOptions extends BaseOptions {
  append?: boolean
  create?: boolean // default true
  createNew?: boolean // fail when the file exists
  mode?: number
}

export interface RemoveOptions extends BaseOptions {
  recursive?: boolean // a folder with everything in it
}

const call = <T>(op: string, args: Record<string, unknown>) => invoke<T>(`fs:${op}`, args)

export const exists = (path: string, options: BaseOptions = {}) => call<boolean>('exists', { path, ...options })
/**
 * Whether `path` names a folder (or a link to one). Like `exists` it may test any path: the name
 * "<path>/." resolves only when the path is a folder.
 */
export const isFolder = (path: string, options: BaseOptions = {}) => exists(`${path.replace(/\/+$/, '')}/.`, options)
export const mkdir = (path: string, options: MkdirOptions = {}) => call<void>('mkdir', { path, ...options })

export async function readFile(path: string, options: BaseOptions = {}): Promise<Uint8Array> {
  return Uint8Array.from(await call<number[]>('read_file', { path, ...options }))
}

/** The file as UTF-8 text; bytes that are no UTF-8 read as U+FFFD. */
export const readTextFile = (path: string, options: BaseOptions = {}) => call<string>('read_text_file', { path, ...options })
/** The entries of a folder, by name. */
export const readDir = (path: string, options: BaseOptions = {}) => call<DirEntry[]>('read_dir', { path, ...options })

export function writeTextFile(path: string, text: string, options: WriteOptions = {}): Promise<void> {
  return call<void>('write_text_file', { path, contents: text, ...options })
}

export const remove = (path: string, options: RemoveOptions = {}) => call<void>('remove', { path, ...options })

const twoPaths = (op: string, [ka, kb]: [string, string], a: string, b: string, options: object) =>
  call<void>(op, { [ka]: a, [kb]: b, ...options })

/** Copies a file, replacing the target. */
export const copyFile = (
  fromPath: string,
  toPath: string,
  options: { fromPathBaseDir?: BaseDirectory; toPathBaseDir?: BaseDirectory } = {},
) => twoPaths('copy_file', ['fromPath', 'toPath'], fromPath, toPath, options)

export const rename = (
  oldPath: string,
  newPath: string,
  options: { oldPathBaseDir?: BaseDirectory; newPathBaseDir?: BaseDirectory } = {},
) => twoPaths('rename', ['oldPath', 'newPath'], oldPath, newPath, options)


/**
 * Replaces `path` with `text` in one step: the text goes to a new file beside it (created with
 * `mode`, never through an existing name), which is then renamed over `path`. A reader, or another
 * window writing at the same moment, sees the old file or a whole new one, never a mix.
 */
export async function writeTextFileAtomic(path: string, text: string, options: BaseOptions & { mode?: number } = {}): Promise<void> {
  const { baseDir, mode } = options
  const slash = path.lastIndexOf('/')
  const suffix = Array.from(crypto.getRandomValues(new Uint8Array(6)), b => b.toString(16).padStart(2, '0')).join('')
  // The temporary name does not grow with the target's: a name at the system's limit still saves.
  const temp = `${path.slice(0, slash + 1)}.${suffix}.tmp`
  await writeTextFile(temp, text, { baseDir, mode, createNew: true })
  try {
    await rename(temp, path, { oldPathBaseDir: baseDir, newPathBaseDir: baseDir })
  }
  catch (err) {
    await remove(temp, { baseDir }).catch(() => {})
    throw err
  }
}
