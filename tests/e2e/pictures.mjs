// Pictures of a window for people to look at, in the light and in the dark theme, taken once the
// window has settled.
import { waitFor } from './harness.mjs'

const js = JSON.stringify

/** Until no transition runs (a loading spinner, which never ends, aside), so a picture shows the window as it settles. */
export const settled = (page) => waitFor(() => page.eval(`document.getAnimations()
  .every(a => a.playState !== 'running' || a.effect?.getTiming().iterations === Infinity)`), { what: 'no transition' })

/**
 * Until the notices of an earlier step have gone, so the next pictures show only their own; a
 * window that is not drawn keeps them, and the step then goes on with them.
 */
export const noticesGone = (page) =>
  waitFor(() => page.eval(`!document.querySelector('.el-message')`), { timeout: 10000, what: 'no notice' }).catch(() => {})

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

/**
 * "<name>-light" and "<name>-dark" of `page`: in each theme `ready(mode)` brings the window to
 * what is pictured, then it settles; the page ends light.
 */
export async function pictures(page, name, ready = async () => {}) {
  for (const mode of ['light', 'dark']) {
    await setTheme(page, mode)
    await ready(mode)
    await settled(page)
    await page.screenshot(`${name}-${mode}`)
  }
  await setTheme(page, 'light')
}
