// Input as a user gives it: pointer moves, presses and key strokes sent to a page's window through
// the DevTools input domain, at the places where elements are drawn. What lies on top at that
// place gets the event, as it would for a real pointer.
import { waitFor } from './harness.mjs'

const js = JSON.stringify

/**
 * The box of the first drawn element of `selector` whose text holds `text` (in the page's
 * coordinates), once there is one and it has stopped moving (a menu fading in grows first).
 */
export function boxOf(page, selector, text = '') {
  const read = () => page.eval(`(() => {
    const el = [...document.querySelectorAll(${js(selector)})].find(e => e.textContent.includes(${js(text)}) && e.getClientRects().length > 0)
    if (!el) return null
    const r = el.getBoundingClientRect()
    if (r.width === 0 || r.height === 0) return null
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height, x: r.left + r.width / 2, y: r.top + r.height / 2 }
  })()`)
  let last = null
  return waitFor(async () => {
    const box = await read()
    const still = box && last && js(box) === js(last)
    last = box
    return still ? box : null
  }, { interval: 60, what: `${selector} ${text}` })
}

export const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom

export function moveTo(page, x, y) {
  return page.client.Input.dispatchMouseEvent({ type: 'mouseMoved', x, y })
}

/** A left click at (x, y): the pointer moves there, presses and lets go. */
export async function clickAt(page, x, y) {
  await moveTo(page, x, y)
  await page.client.Input.dispatchMouseEvent({ type: 'mousePressed', x, y, button: 'left', buttons: 1, clickCount: 1 })
  await page.client.Input.dispatchMouseEvent({ type: 'mouseReleased', x, y, button: 'left', buttons: 0, clickCount: 1 })
}

/**
 * A click at the middle of the element `selector` with `text`, once one is drawn and enabled
 * (scrolled into view first); answers its box.
 */
export async function clickOn(page, selector, text = '') {
  await waitFor(() => page.eval(`(() => {
    const el = [...document.querySelectorAll(${js(selector)})].find(e => e.textContent.includes(${js(text)}) && e.getClientRects().length > 0)
    if (!el || el.disabled || el.classList.contains('is-disabled')) return false
    el.scrollIntoView({ block: 'nearest' })
    return true
  })()`), { what: `${selector} ${text} enabled` })
  const box = await boxOf(page, selector, text)
  await clickAt(page, box.x, box.y)
  return box
}

/** The pointer rests on the middle of the element; answers its box. */
export async function hoverOn(page, selector, text = '') {
  const box = await boxOf(page, selector, text)
  await moveTo(page, box.x, box.y)
  return box
}

/** Types `text` key by key into whatever has the focus. */
export async function typeKeys(page, text) {
  for (const ch of text) {
    await page.client.Input.dispatchKeyEvent({ type: 'keyDown', key: ch, text: ch, unmodifiedText: ch })
    await page.client.Input.dispatchKeyEvent({ type: 'keyUp', key: ch })
  }
}

const KEYS = {
  Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
  Backspace: { key: 'Backspace', code: 'Backspace', windowsVirtualKeyCode: 8 },
}

/** Presses and lets go of a named key ("Enter", "Backspace"). */
export async function pressKey(page, name) {
  const { text, ...key } = KEYS[name]
  await page.client.Input.dispatchKeyEvent({ type: 'keyDown', ...key, ...(text ? { text } : {}) })
  await page.client.Input.dispatchKeyEvent({ type: 'keyUp', ...key })
}

/** The box of the shown tooltip whose text holds `text`, once it has settled; null while none. */
export function tooltipBox(page, text) {
  return page.eval(`(() => {
    const tip = [...document.querySelectorAll('.el-popper')].find(p => p.textContent.includes(${js(text)}) && getComputedStyle(p).display !== 'none' && p.getClientRects().length > 0)
    if (!tip || getComputedStyle(tip).opacity !== '1' || tip.getAnimations().some(a => a.playState === 'running')) return null
    const r = tip.getBoundingClientRect()
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height, x: r.left + r.width / 2, y: r.top + r.height / 2 }
  })()`)
}

export const untilTooltip = (page, text) => waitFor(() => tooltipBox(page, text), { what: `the tooltip ${text}` })

/** Sets the first drawn input of `selector` to `value`, as one input event (a paste, say). */
export function type(page, selector, value) {
  return waitFor(() => page.eval(`(() => {
    const el = [...document.querySelectorAll(${js(selector)})].find(e => e.offsetParent !== null)
    if (!el) return false
    el.value = ${js(value)}
    el.dispatchEvent(new Event('input', { bubbles: true }))
    return true
  })()`), { what: `the input ${selector}` })
}
