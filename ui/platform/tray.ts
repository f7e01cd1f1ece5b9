// Tray icons. The native side made the icon "main" at start; a page takes it over with
// `TrayIcon.getById("main")` and then receives its clicks (NativeEvent.TrayEvent).
import { NativeEvent, type UnlistenFn } from './event'
import { invoke, listen as bridgeListen } from './ipc'
import type { Menu } from './menu'

export type MouseButton = 'Left' | 'Right' | 'Middle'

export interface TrayIconEvent {
  type: 'Click' | 'DoubleClick' | 'Enter' | 'Move' | 'Leave'
  id: string
  rid: number
  position: { x: number; y: number }
  button?: MouseButton
  buttonState?: 'Up' | 'Down'
}

/** An icon file (ICO or PNG) by absolute path, or the file's bytes. */
export type IconSource = string | number[] | Uint8Array

export interface TrayIconOptions {
  id?: string
  icon?: IconSource
  tooltip?: string
  menu?: Menu
  /** Whether a left click opens the menu (default true; the right button always does). */
  menuOnLeftClick?: boolean
  action?: (event: TrayIconEvent) => void
}

/**
 * Whether the desktop has a tray host now (a panel that shows tray icons). Without one an icon
 * exists but nobody sees it or can click it; the answer may change while the program runs.
 */
export function trayHostAvailable(): Promise<boolean> {
  return invoke<boolean>('tray:host_available')
}

const iconArg = (icon: IconSource | null) => (icon instanceof Uint8Array ? Array.from(icon) : icon)

export class TrayIcon {
  private constructor(readonly rid: number, readonly id: string) {}

  static async new(options: TrayIconOptions = {}): Promise<TrayIcon> {
    const { action, menu, icon, ...rest } = options
    const args: Record<string, unknown> = { ...rest }
    if (menu) args.menu = menu.rid
    if (icon !== undefined) args.icon = iconArg(icon)
    const made = await invoke<{ rid: number; id: string }>('tray:new', args)
    const tray = new TrayIcon(made.rid, made.id)
    if (action) tray.onEvent(action)
    return tray
  }

  /** The icon `id`, or null when there is none (no tray on this desktop, for one). */
  static async getById(id: string): Promise<TrayIcon | null> {
    const rid = await invoke<number | null>('tray:get_by_id', { id })
    return rid === null ? null : new TrayIcon(rid, id)
  }

  static removeById(id: string): Promise<void> {
    return invoke<void>('tray:remove_by_id', { id })
  }

  private call<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`tray:${op}`, { rid: this.rid, ...args })
  }

  setIcon = (icon: IconSource | null) => this.call<void>('set_icon', { icon: iconArg(icon) })
  setMenu = (menu: Menu | null) => this.call<void>('set_menu', { menu: menu ? menu.rid : null })
  /** Lines are separated by "\n". */
  setTooltip = (tooltip: string | null) => this.call<void>('set_tooltip', { tooltip })
  setTitle = (title: string | null) => this.call<void>('set_title', { title })
  setVisible = (visible: boolean) => this.call<void>('set_visible', { visible })
  setTempDirPath = (path: string | null) => this.call<void>('set_temp_dir_path', { path })
  setIconAsTemplate = (asTemplate: boolean) => this.call<void>('set_icon_as_template', { asTemplate })
  setShowMenuOnLeftClick = (onLeft: boolean) => this.call<void>('set_show_menu_on_left_click', { onLeft })
  /** A notification beside the icon; answers whether it could be shown (not without a tray host). */
  showMessage = (title: string, message: string) => this.call<boolean>('show_message', { title, message })
  close = () => invoke<void>('resources:close', { rid: this.rid })

  /** Calls `handler` for the clicks on this icon. */
  onEvent(handler: (event: TrayIconEvent) => void): UnlistenFn {
    return bridgeListen<TrayIconEvent>(NativeEvent.TrayEvent, (e) => {
      if (e.payload?.id === this.id) handler(e.payload)
    })
  }
}
