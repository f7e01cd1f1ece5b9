// Menus of the native side (the tray menu). A click on an item runs its `action` in the page that
// showed the menu: the native side sends the item's id as NativeEvent.MenuEvent.
import { NativeEvent } from './event'
import { invoke, listen as bridgeListen } from './ipc'

export interface MenuItemOptions {
  id?: string
  text: string
  enabled?: boolean
  /** Given: a check item in that state. */
  checked?: boolean
  accelerator?: string
  /** An ICO or PNG file by absolute path. */
  icon?: string
  action?: (id: string) => void
}

export interface SubmenuOptions {
  id?: string
  text: string
  enabled?: boolean
  items: MenuItem[]
}

export interface PredefinedMenuItemOptions {
  item: 'Separator'
}

export type MenuItem = MenuItemOptions | SubmenuOptions | PredefinedMenuItemOptions

/** The separator line between items. */
export const Separator: PredefinedMenuItemOptions = Object.freeze({ item: 'Separator' })

export interface MenuItemInfo {
  id: string
  kind: 'Normal' | 'Check' | 'Separator' | 'Submenu'
  text?: string
  enabled?: boolean
  checked?: boolean
  accelerator?: string
}

// Item actions of this page by item id, and the one bridge listener that runs them.
const actions = new Map<string, (id: string) => void>()
let following = false
let counter = 0

function followClicks() {
  if (following) return
  following = true
  bridgeListen<string>(NativeEvent.MenuEvent, (e) => {
    if (typeof e.payload === 'string') actions.get(e.payload)?.(e.payload)
  })
}

/** The items as the native side takes them; actions stay in the page. */
function toNative(items: MenuItem[]): unknown[] {
  return items.map((item) => {
    if ('item' in item) return { item: item.item }
    if ('items' in item) {
      const { items: inner, ...rest } = item
      return { ...rest, items: toNative(inner) }
    }
    const { action, ...rest } = item
    if (!action) return rest
    const id = rest.id ?? `menu-item-${++counter}`
    actions.set(id, action)
    followClicks()
    return { ...rest, id }
  })
}

export class Menu {
  private constructor(readonly rid: number, readonly id?: string) {}

  static async new(options: { id?: string; items?: MenuItem[] } = {}): Promise<Menu> {
    const args: Record<string, unknown> = { items: toNative(options.items ?? []) }
    if (options.id !== undefined) args.id = options.id
    return new Menu(await invoke<number>('menu:new', args), options.id)
  }

  private call<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`menu:${op}`, { rid: this.rid, ...args })
  }

  append = (items: MenuItem | MenuItem[]) => this.call<void>('append', { items: toNative([items].flat()) })
  prepend = (items: MenuItem | MenuItem[]) => this.call<void>('prepend', { items: toNative([items].flat()) })
  insert = (items: MenuItem | MenuItem[], position: number) =>
    this.call<void>('insert', { items: toNative([items].flat()), position })
  remove = (itemId: string) => this.call<void>('remove', { item: itemId })
  removeAt = (position: number) => this.call<MenuItemInfo | null>('remove_at', { position })
  items = () => this.call<MenuItemInfo[]>('items')
  get = (itemId: string) => this.call<MenuItemInfo | null>('get', { id: itemId })
  text = (itemId: string) => this.call<string>('text', { id: itemId })
  setText = (itemId: string, text: string) => this.call<void>('set_text', { id: itemId, text })
  isEnabled = (itemId: string) => this.call<boolean>('is_enabled', { id: itemId })
  setEnabled = (itemId: string, enabled: boolean) => this.call<void>('set_enabled', { id: itemId, enabled })
  isChecked = (itemId: string) => this.call<boolean>('is_checked', { id: itemId })
  setChecked = (itemId: string, checked: boolean) => this.call<void>('set_checked', { id: itemId, checked })
  /** Opens the menu at the pointer, or at a point of this page's window (logical pixels). */
  popup = (at?: { x: number; y: number }) => this.call<void>('popup', at ? { at } : {})
  /** Drops the handle; a menu still shown by a tray icon stays there. */
  close = () => invoke<void>('resources:close', { rid: this.rid })
}
