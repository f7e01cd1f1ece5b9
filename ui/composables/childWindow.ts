// Opening, toggling and closing the child windows of the page that calls (the main page).
import { childPosition, childWindowOptions, fitInArea, type Area, type ChildLabel } from '~/core/childWindows'
import type { UnlistenFn } from '~/platform/event'
import { getCurrentWindow, getWindowByLabel, type Window } from '~/platform/window'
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

// Per child label, the remover of the close handler registered last for it.
const closeHandlers = new Map<string, UnlistenFn>()

/**
 * Hooks the close of `child`: the closed callback runs once per close, then the handler removes
 * itself and the window goes. Replaces the handler registered before for the label.
 */
export async function registerCloseHandler(child: Window, label: string, closed?: ClosedCallback): Promise<void> {
  closeHandlers.get(label)?.()
  closeHandlers.delete(label)
  let off: UnlistenFn | undefined
  let done = false
  const remove = () => {
    done = true
    off?.()
    if (closeHandlers.get(label) === remove) closeHandlers.delete(label)
  }
  closeHandlers.set(label, remove)
  let closing = false
  const unlisten = await child.onCloseRequested(async (request) => {
    // A second request while the first is handled (a double click): the first one closes.
    if (closing) return request.preventDefault()
    closing = true
    if (typeof closed === 'function') await closed()
    remove()
    console.log('close')
  })
  // Replaced (or closed) while the listen was under way: undo at once.
  if (done) unlisten()
  else off = unlisten
}

/** Removes every close handler this page registered (its teardown). */
export function removeCloseHandlers(): void {
  for (const remove of [...closeHandlers.values()]) remove()
  closeHandlers.clear()
}

/**
 * Where a new child goes: right of the caller, moved left and up as far as it takes to lie on
 * the usable part of the caller's screen. Its frame is taken to be as wide as the caller's.
 */
async function placement(caller: Window, own: WebviewWindowOptions): Promise<{ x: number, y: number }> {
  const scale = await caller.scaleFactor()
  const wanted = childPosition(scale, await caller.outerPosition())
  const screen = await caller.currentMonitor()
  if (!screen?.workArea) return wanted
  const [outer, inner] = [await caller.outerSize(), await caller.innerSize()]
  const size = {
    width: (own.width ?? 0) + Math.max(0, outer.width - inner.width) / scale,
    height: (own.height ?? 0) + Math.max(0, outer.height - inner.height) / scale,
  }
  const { position, size: extent } = screen.workArea
  const f = screen.scaleFactor
  const area: Area = { x: position.x / f, y: position.y / f, width: extent.width / f, height: extent.height / f }
  return fitInArea(wanted, size, area)
}

/**
 * Opens the child `label` to the right of this window (inside its screen), or toggles it: a
 * visible child is closed (its closed callback runs), a hidden one shown. `options` overlay the
 * common options and the child's own from the table. Failures of the window operations reach the
 * caller.
 */
export async function openChildWindow(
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
    const created = new WebviewWindow(label, {
      ...COMMON_OPTIONS,
      parent: caller.label,
      ...(await placement(caller, own)),
      ...own,
    })
    await created.created
    child = created
  }
  await registerCloseHandler(child, label, closed)
  await child.show()
  if (typeof opened === 'function') await opened(child, caller)
}
