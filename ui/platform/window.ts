// The interface's windows, by label. Operations name the window they act on; the native side
// answers sizes and positions in physical pixels.
import { invoke } from './ipc'
import { emit, emitTo, listen, NativeEvent, once, type EventCallback, type EventTarget, type UnlistenFn } from './event'

declare global {
  interface Window {
    /** Set by the launcher in each of its pages: the label of the page's window. */
    __ipcWindow?: { readonly label: string }
  }
}

export interface PhysicalSizeValue {
  width: number
  height: number
}
export interface PhysicalPositionValue {
  x: number
  y: number
}

/** Logical pixels are physical pixels divided by the window's scale factor. */
export type Unit = 'logical' | 'physical'

export class Size {
  constructor(public width: number, public height: number, readonly kind: Unit = 'logical') {}
}
export class Position {
  constructor(public x: number, public y: number, readonly kind: Unit = 'logical') {}
}

export interface Monitor {
  name: string | null
  scaleFactor: number
  position: PhysicalPositionValue
  size: PhysicalSizeValue
  /** The part of the screen that windows may use (without panels and docks). */
  workArea: { position: PhysicalPositionValue, size: PhysicalSizeValue }
}

export interface ScaleFactorChanged {
  scaleFactor: number
  size: PhysicalSizeValue
}

/** Files dropped on a window: absolute paths and the drop point in the window. */
export interface DragDropEvent {
  type: 'drop'
  paths: string[]
  position: PhysicalPositionValue
}

/** A close request of a window; `preventDefault()` in a handler keeps the window open. */
export class CloseRequestedEvent {
  readonly event: string = NativeEvent.CloseRequested
  readonly id: number
  private prevented = false
  constructor(id: number) {
    this.id = id
  }
  preventDefault(): void {
    this.prevented = true
  }
  isPreventDefault(): boolean {
    return this.prevented
  }
}

export class Window {
  /**
   * `current`: this page's own window. Its calls name no label, so the native side acts on the
   * window it knows for the page.
   */
  constructor(readonly label: string, private readonly current = false) {}

  private call<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`window:${op}`, this.current ? args : { label: this.label, ...args })
  }

  show = () => this.call<void>('show')
  hide = () => this.call<void>('hide')
  minimize = () => this.call<void>('minimize')
  unminimize = () => this.call<void>('unminimize')
  setFocus = () => this.call<void>('set_focus')
  /** Asks for the close, as the window's close button does: close-requested handlers run first. */
  close = () => this.call<void>('close')
  /** Closes the window without asking its handlers. */
  destroy = () => this.call<void>('destroy')
  isVisible = () => this.call<boolean>('is_visible')
  isMinimized = () => this.call<boolean>('is_minimized')
  isMaximized = () => this.call<boolean>('is_maximized')
  isFocused = () => this.call<boolean>('is_focused')
  title = () => this.call<string>('title')
  scaleFactor = () => this.call<number>('scale_factor')
  innerSize = () => this.call<PhysicalSizeValue>('inner_size')
  outerSize = () => this.call<PhysicalSizeValue>('outer_size')
  innerPosition = () => this.call<PhysicalPositionValue>('inner_position')
  outerPosition = () => this.call<PhysicalPositionValue>('outer_position')
  currentMonitor = () => this.call<Monitor | null>('current_monitor')
  setSize = (size: Size) =>
    this.call<void>('set_size', { size: { width: size.width, height: size.height, kind: size.kind } })
  setPosition = (position: Position) =>
    this.call<void>('set_position', { position: { x: position.x, y: position.y, kind: position.kind } })

  /** Follows `event` as it concerns this window. */
  listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
    return listen<T>(event, handler, this.current ? {} : { target: this.label })
  }
  once<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
    return once<T>(event, handler, this.current ? {} : { target: this.label })
  }
  emit(event: string, payload?: unknown): Promise<void> {
    return emit(event, payload)
  }
  emitTo(target: EventTarget, event: string, payload?: unknown): Promise<void> {
    return emitTo(target, event, payload)
  }

  /**
   * Runs `handler` when this window's close is requested; unless the handler calls
   * `preventDefault()`, the window is then destroyed. While a handler is registered the close
   * waits for it, also when another window's page registered it.
   */
  onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn> {
    return this.listen<{ label?: string } | null>(NativeEvent.CloseRequested, async (e) => {
      if ((e.payload?.label ?? this.label) !== this.label) return
      const request = new CloseRequestedEvent(e.id)
      await handler(request)
      if (!request.isPreventDefault()) await this.destroy()
    })
  }

  /** The window moved to a screen of another scale. */
  onScaleChanged(handler: EventCallback<ScaleFactorChanged>): Promise<UnlistenFn> {
    return this.listen<ScaleFactorChanged>(NativeEvent.ScaleChange, handler)
  }

  /** Files were dropped on the window (every page hears every window's drops). */
  onDragDropEvent(handler: EventCallback<DragDropEvent>): Promise<UnlistenFn> {
    return this.listen<{ paths: string[]; position: PhysicalPositionValue; label?: string }>(NativeEvent.DragDrop, (e) => {
      if ((e.payload.label ?? this.label) !== this.label) return
      handler({ ...e, payload: { type: 'drop', paths: e.payload.paths, position: e.payload.position } })
    })
  }
}

/** The label of this page's window; "" outside the launcher. */
export function currentLabel(): string {
  return (typeof window !== 'undefined' && window.__ipcWindow?.label) || ''
}

export function getCurrentWindow(): Window {
  return new Window(currentLabel(), true)
}

/** Every open window of the interface. */
export async function getAllWindows(): Promise<Window[]> {
  const labels = await invoke<string[]>('window:get_all_windows', {})
  const own = currentLabel()
  return labels.map((label) => new Window(label, label === own))
}

export async function getWindowByLabel(label: string): Promise<Window | null> {
  return (await getAllWindows()).find((w) => w.label === label) ?? null
}
