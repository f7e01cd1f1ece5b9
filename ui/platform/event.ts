// Events between the interface's windows and from the native side. A handler lives in this page
// (window.__ipc.listen), and the bridge tells the native side which event names the page has
// handlers for: only those are sent to it. `event:listen` tells the native side, besides, about
// which window the page follows an event, so that a close can wait for the page that follows it.
import { invoke, listen as bridgeListen, type UnlistenFn } from './ipc'

export type { UnlistenFn }

/** Events the native side sends about a window. */
export enum NativeEvent {
  CloseRequested = 'lanvora://close-requested', // { label }
  ScaleChange = 'lanvora://scale-change', // { scaleFactor, size }
  DragDrop = 'lanvora://drag-drop', // { paths, position, label }: files dropped on any window
  TrayEvent = 'lanvora://tray-event',
  MenuEvent = 'lanvora://menu-event',
}

export interface Event<T> {
  event: string
  /** The native listener's id. */
  id: number
  payload: T
}

export type EventCallback<T> = (event: Event<T>) => void

/** A window by its label, or { kind, label } as the window and web-view clients name one. */
export type EventTarget = string | { kind: 'Any' | 'AnyLabel' | 'App' | 'Window' | 'Webview' | 'WebviewWindow'; label?: string }

export interface Options {
  /** The window whose events are followed; the calling window by default. */
  target?: EventTarget
}

function targetLabel(target: EventTarget | undefined): string | undefined {
  if (target === undefined) return undefined
  return typeof target === 'string' ? target : target.label
}

/**
 * Calls `handler` for every `event` until the returned function is called. Rejects, with no
 * handler left behind, when the native side refuses to listen.
 */
export async function listen<T>(event: string, handler: EventCallback<T>, options: Options = {}): Promise<UnlistenFn> {
  const target = targetLabel(options.target)
  const scope = target === undefined ? { event } : { event, target }
  let id = 0
  let live = true
  // Registered first, so an event sent while the native side is asked is not lost.
  const off = bridgeListen<T>(event, (e) => {
    if (live) handler({ event: e.event, id, payload: e.payload })
  })
  try {
    id = await invoke<number>('event:listen', scope)
  } catch (err) {
    live = false
    off()
    throw err
  }
  return () => {
    if (!live) return
    live = false
    off()
    invoke('event:unlisten', { ...scope, eventId: id }).catch(() => {})
  }
}

/** As `listen`, for the first event only. */
export async function once<T>(event: string, handler: EventCallback<T>, options: Options = {}): Promise<UnlistenFn> {
  let unlisten: UnlistenFn | undefined
  let fired = false
  unlisten = await listen<T>(event, (e) => {
    if (fired) return
    fired = true
    unlisten?.()
    handler(e)
  }, options)
  if (fired) unlisten()
  return unlisten
}

/** Sends `event` to every window. */
export function emit(event: string, payload?: unknown): Promise<void> {
  return invoke<void>('event:emit', { event, payload })
}

/** Sends `event` to the window `target` alone. */
export function emitTo(target: EventTarget, event: string, payload?: unknown): Promise<void> {
  return invoke<void>('event:emit_to', { target, event, payload })
}
