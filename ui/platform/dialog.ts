// File choosers and message boxes over this page's window. A file picked with `open` may then be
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

export interface SaveDialogOptions {
  title?: string
  filters?: DialogFilter[]
  defaultPath?: string
}

export interface MessageDialogOptions {
  title?: string
  kind?: 'info' | 'warning' | 'error'
  okLabel?: string
}

export interface ConfirmDialogOptions extends MessageDialogOptions {
  cancelLabel?: string
}

type OpenResult<T extends OpenDialogOptions> = T['multiple'] extends true ? string[] | null : string | null

/** The picked path (a list with `multiple`), or null when the user cancelled. */
export function open<T extends OpenDialogOptions>(options: T = {} as T): Promise<OpenResult<T>> {
  return invoke<OpenResult<T>>('dialog:open', { ...options } as Record<string, unknown>)
}

export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>('dialog:save', { ...options } as Record<string, unknown>)
}

const withTitle = (message: string, options: string | MessageDialogOptions | undefined) =>
  typeof options === 'string' ? { message, title: options } : { message, ...options }

export function message(text: string, options?: string | MessageDialogOptions): Promise<void> {
  return invoke<void>('dialog:message', withTitle(text, options))
}

/** Yes / No; true for yes. */
export function ask(text: string, options?: string | ConfirmDialogOptions): Promise<boolean> {
  return invoke<boolean>('dialog:ask', withTitle(text, options))
}

/** OK / Cancel; true for OK. */
export function confirm(text: string, options?: string | ConfirmDialogOptions): Promise<boolean> {
  return invoke<boolean>('dialog:confirm', withTitle(text, options))
}
