// Opening, toggling and closing the child windows of the page that calls (the main page).
import { onScopeDispose } from 'vue'
import { childPosition, childWindowOptions, fitInArea, type Area, type ChildLabel } from '~/logic/childWindows'
import type { UnlistenFn } from '~/platform/event'
import { heldRemover, type Remover } from '~/composables/subscription'
import { getCurrentWindow, getWindowByLabel, Position, type Window } from '~/platform/window'
import { WebviewWindow, type WebviewWindowOptions } from '~/platform/webviewWindow'

export type OpenedCallback = (child: Window, caller: Window) => unknown
export type ClosedCallback = () => unknown

const COMMON_OPTIONS: WebviewWindowOptions = {
  closable: true,
  resizable: true,
  decorations: true,
  maximizable: false,
  minimizable: false,
}

interface Placement {
  scale: number
  /** Whether the caller's screen is known (children are fitted onto it). */
  onScreen: boolean
  /** Where a child whose inner size is `size` (logical pixels) goes. */
  at(size: { width: number, height: number }): { x: number, y: number }
}

/**
 * Where new children go: right of the caller, moved left and up as far as it takes to lie on the
 * usable part of the caller's screen. A child's frame is taken to be as large as the caller's.
 */
async function placement(caller: Window): Promise<Placement> {
  const scale = await caller.scaleFactor()
  const wanted = childPosition(scale, await caller.outerPosition())
  const screen = await caller.currentMonitor()
  if (!screen?.workArea) return { scale, onScreen: false, at: () => wanted }
  const [outer, inner] = [await caller.outerSize(), await caller.innerSize()]
  const frame = { width: Math.max(0, outer.width - inner.width) / scale, height: Math.max(0, outer.height - inner.height) / scale }
  const { position, size: extent } = screen.workArea
  const f = screen.scaleFactor
  const area: Area = { x: position.x / f, y: position.y / f, width: extent.width / f, height: extent.height / f }
  return {
    scale,
    onScreen: true,
    at: size => fitInArea(wanted, { width: size.width + frame.width, height: size.height + frame.height }, area),
  }
}

/**
 * The child windows of the page that calls (the main page), each with at most one close handler
 * of its opener; the page's end removes them.
 */
export function useChildWindows() {
  // Per child label, the remover of the close handler registered last for it.
  const closeHandlers = new Map<string, UnlistenFn>()

  /**
   * Hooks the close of `child`: the closed callback runs once per close, then the handler removes
   * itself and the window goes. Replaces the handler registered before for the label.
   */
  async function registerCloseHandler(child: Window, label: string, closed?: ClosedCallback): Promise<void> {
    closeHandlers.get(label)?.()
    closeHandlers.delete(label)
    let stopListening: Remover = () => {}
    const remove = () => {
      stopListening()
      if (closeHandlers.get(label) === remove) closeHandlers.delete(label)
    }
    closeHandlers.set(label, remove)
    let closing = false
    const pending = child.onCloseRequested(async (request) => {
      // A second request while the first is handled (a double click): the first one closes.
      if (closing) return request.preventDefault()
      closing = true
      if (typeof closed === 'function') await closed()
      remove()
      console.log('close')
    })
    // Replaced (or closed) while the listen is under way: undone as it arrives. A refused listen
    // reaches the caller through the wait below.
    stopListening = heldRemover(pending, () => {})
    await pending
  }

  onScopeDispose(() => {
    for (const remove of [...closeHandlers.values()]) remove()
    closeHandlers.clear()
  })

  /**
   * Opens the child `label` to the right of this window (inside its screen), or toggles it: a
   * visible child is closed (its closed callback runs), a hidden one shown. `options` overlay the
   * common options and the child's own from the table. Failures of the window operations reach the
   * caller.
   */
  async function openChildWindow(
    label: ChildLabel,
    options: WebviewWindowOptions = {},
    opened?: OpenedCallback,
    closed?: ClosedCallback,
  ): Promise<void> {
    const existing = await getWindowByLabel(label)
    if (existing && (await existing.isVisible())) {
      await existing.close()
      return
    }
    const caller = getCurrentWindow()
    let child: Window
    if (existing) {
      child = existing
    }
    else {
      const own = { ...childWindowOptions(label), ...options } as WebviewWindowOptions
      const place = await placement(caller)
      const asked = { width: own.width ?? 0, height: own.height ?? 0 }
      const at = place.at(asked)
      const created = new WebviewWindow(label, { ...COMMON_OPTIONS, parent: caller.label, ...at, ...own })
      await created.created
      if (place.onScreen && own.x === undefined && own.y === undefined) {
        // The window-state plug-in may have given it the larger size it had last time.
        const inner = await created.innerSize()
        const got = { width: inner.width / place.scale, height: inner.height / place.scale }
        if (got.width > asked.width + 0.5 || got.height > asked.height + 0.5) {
          const again = place.at(got)
          if (again.x !== at.x || again.y !== at.y) await created.setPosition(new Position(again.x, again.y))
        }
      }
      child = created
    }
    await registerCloseHandler(child, label, closed)
    await child.show()
    if (typeof opened === 'function') await opened(child, caller)
  }

  return { openChildWindow }
}
