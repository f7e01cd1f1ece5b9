// Windows that the interface opens, each showing one route of the interface.
import { invoke } from './ipc'
import { currentLabel, Window } from './window'

/** Sizes and positions are logical pixels. */
export interface WebviewWindowOptions {
  /** An address inside the interface, for example "#/log". */
  url?: string
  /** The owning window (its label); the child closes with it. */
  parent?: string | Window
  title?: string
  width?: number
  height?: number
  minWidth?: number
  minHeight?: number
  x?: number
  y?: number
  resizable?: boolean
  closable?: boolean
  decorations?: boolean
  maximizable?: boolean
  minimizable?: boolean
  transparent?: boolean
  /** A title bar without a title. */
  hiddenTitle?: boolean
  alwaysOnBottom?: boolean
  visible?: boolean
  focus?: boolean
}

const EXISTING = Symbol('existing window')

export class WebviewWindow extends Window {
  /** Settles once the native side has made the window (rejects with its error text). */
  readonly created: Promise<void>

  /** Opens the window `label` with `options`. */
  constructor(label: string, options: WebviewWindowOptions | typeof EXISTING = {}) {
    super(label, options === EXISTING && label === currentLabel())
    if (options === EXISTING) {
      this.created = Promise.resolve()
      return
    }
    const { parent, ...rest } = options
    const sent: Record<string, unknown> = { ...rest }
    if (parent !== undefined) sent.parent = typeof parent === 'string' ? parent : parent.label
    this.created = invoke<void>('webview:create_webview_window', { label, options: sent })
  }

  /** The open window `label`, or null. */
  static async getByLabel(label: string): Promise<WebviewWindow | null> {
    const labels = await invoke<string[]>('window:get_all_windows', {})
    return labels.includes(label) ? new WebviewWindow(label, EXISTING) : null
  }
}
