// The file chooser over this page's window. A file picked with `open` may then be
// read and copied by the file-system operations (and shown through the asset protocol) for the
// rest of the run.
import { invoke } from './ipc'

export interface DialogFilter {
  name: string
  /** Without the dot: "png", "exe". */
  extensions: string[]
}

export interface OpenDialogOptions {
  title?: string
  filters?: DialogFilter[]
  defaultPath?: string
  multiple?: boolean
  directory?: boolean
}

type OpenResult<T extends OpenDialogOptions> = T['multiple'] extends true ? string[] | null : string | null

/** The picked path (a list with `multiple`), or null when the user cancelled. */
export function open<T extends OpenDialogOptions>(options: T = {} as T): Promise<OpenResult<T>> {
  return invoke<OpenResult<T>>('dialog:open', { ...options } as Record<string, unknown>)
}

export interface MessageDialogOptions {
  title?: string
  kind?: 'info' | 'warning' | 'error'
  okLabel?: string
}

/** A message box over this page's window, its text plain and selectable; resolves once it is closed. */
export function message(text: string, options: MessageDialogOptions = {}): Promise<null> {
  return invoke<null>('dialog:message', { message: text, ...options })
}
