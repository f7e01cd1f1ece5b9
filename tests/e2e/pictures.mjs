// Pictures of a window for people to look at, in the light and in the dark theme, taken once the
// window has settled.
import { waitFor } from './harness.mjs'

const js = JSON.stringify

/** Until no transition runs, so a picture shows the window as it settles. */
export const settled = (page) =>
  waitFor(() => page.eval(`document.getAnimations().every(a => a.playState !== 'running')`), { what: 'no transition' })

/**
 * Until the notices of an earlier step have gone, so the next pictures show only their own; a
 * window that is not drawn keeps them, and the step then goes on with them.
 */
export const noticesGone = (page) =>
  waitFor(() => page.eval(`!document.querySelector('.el-message')`), { timeout: 10000, what: 'no notice' }).catch(() => {})

const scheme = (page, mode) => page.eval(`(() => {
  localStorage.setItem('vueuse-color-scheme', ${js(mode)})
  window.dispatchEvent(new StorageEvent('storage', { key: 'vueuse-color-scheme', newValue: ${js(mode)}, storageArea: localStorage }))
  return true
})()`)
const inTheme = (page, dark) =>
  waitFor(async () => (await page.eval(`document.documentElement.classList.contains('dark')`)) === dark, { what: dark ? 'the dark theme' : 'the light theme' })

/** "<name>-light" and "<name>-dark" of `page`, `ready` awaited before each; the page ends light. */
export async function pictures(page, name, ready = () => settled(page)) {
  await ready()
  await page.screenshot(`${name}-light`)
  await scheme(page, 'dark')
  await inTheme(page, true)
  await ready()
  await page.screenshot(`${name}-dark`)
  await scheme(page, 'light')
  await inTheme(page, false)
}
