// What a user does with a window: clicks with the real pointer, where the page's own hit test
// decides what takes them, and the window's pictures in the light and the dark theme.
import { waitFor } from './harness.mjs'

const js = JSON.stringify

/** The centre of the first visible, enabled element of `selector` whose text holds `text`. */
function centreOf(page, selector, text) {
  return waitFor(() => page.eval(`(() => {
    const el = [...document.querySelectorAll(${js(selector)})].find(e => e.textContent.includes(${js(text)}) && e.offsetParent !== null)
    if (!el || el.disabled || el.classList.contains('is-disabled')) return null
    el.scrollIntoView({ block: 'nearest' })
    const r = el.getBoundingClientRect()
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 }
  })()`), { what: `${selector} ${text}` })
}

/** Moves the pointer onto the element, then presses and releases the left button there. */
export async function clickAt(page, selector, text = '') {
  const at = await centreOf(page, selector, text)
  const input = page.client.Input
  await input.dispatchMouseEvent({ type: 'mouseMoved', ...at })
  await input.dispatchMouseEvent({ type: 'mousePressed', ...at, button: 'left', buttons: 1, clickCount: 1 })
  await input.dispatchMouseEvent({ type: 'mouseReleased', ...at, button: 'left', buttons: 0, clickCount: 1 })
}

/** Types `value` into the first visible input of `selector`, as one input event. */
export function type(page, selector, value) {
  return waitFor(() => page.eval(`(() => {
    const el = [...document.querySelectorAll(${js(selector)})].find(e => e.offsetParent !== null)
    if (!el) return false
    el.value = ${js(value)}
    el.dispatchEvent(new Event('input', { bubbles: true }))
    return true
  })()`), { what: `the input ${selector}` })
}

/** Until no notice is shown, so that the next click or picture meets only the window itself. */
export const noticesGone = (page) => waitFor(() => page.eval(`!document.querySelector('.el-message')`), { what: 'no notice' })

/** Until no transition runs (a loading spinner, which never ends, aside). */
export const settled = (page) => waitFor(() => page.eval(`document.getAnimations()
  .every(a => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity)`), { what: 'no transition' })

/** Puts the window in the theme `mode` ("light" or "dark"), as the tray's theme switch does. */
export async function setTheme(page, mode) {
  await page.eval(`(() => {
    localStorage.setItem('vueuse-color-scheme', ${js(mode)})
    window.dispatchEvent(new StorageEvent('storage', { key: 'vueuse-color-scheme', newValue: ${js(mode)}, storageArea: localStorage }))
    return true
  })()`)
  await waitFor(async () => (await page.eval(`document.documentElement.classList.contains('dark')`)) === (mode === 'dark'),
    { what: `the ${mode} theme` })
  await settled(page)
}

/** Pictures of the window as `show` leaves it, in the light and then the dark theme; back to light after. */
export async function pictures(page, name, show = async () => {}) {
  for (const mode of ['light', 'dark']) {
    await setTheme(page, mode)
    await show(mode)
    await settled(page)
    await page.screenshot(`${name}-${mode}`)
  }
  await setTheme(page, 'light')
}
