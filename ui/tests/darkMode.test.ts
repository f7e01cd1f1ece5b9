import { afterEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { COLOR_SCHEME_KEY, followColorScheme, modeFor, setDarkMode } from '~/composables/darkMode'

const isDark = () => document.documentElement.classList.contains('dark')

afterEach(() => vi.restoreAllMocks())

describe('dark mode', () => {
  it.each([
    [true, false, 'dark'],
    [true, true, 'auto'],
    [false, true, 'light'],
    [false, false, 'auto'],
  ] as const)('dark %s with the system dark %s stores %s', (dark, system, mode) => {
    expect(modeFor(dark, system)).toBe(mode)
  })

  // happy-dom's system preference is light.
  it('writes "auto" at first use, then follows its own switch and other windows\' writes', async () => {
    window.localStorage.removeItem(COLOR_SCHEME_KEY)
    followColorScheme()
    expect(window.localStorage.getItem(COLOR_SCHEME_KEY)).toBe('auto')

    const heard = vi.fn()
    window.addEventListener('storage', heard)
    setDarkMode(true)
    expect(window.localStorage.getItem(COLOR_SCHEME_KEY)).toBe('dark') // at once
    expect(heard.mock.calls.map(([e]) => [e.key, e.newValue])).toEqual([[COLOR_SCHEME_KEY, 'dark']])
    await nextTick()
    expect(isDark()).toBe(true)

    setDarkMode(false)
    await nextTick()
    expect(window.localStorage.getItem(COLOR_SCHEME_KEY)).toBe('auto')
    expect(isDark()).toBe(false)
    window.removeEventListener('storage', heard)

    // Another window switched to dark.
    window.localStorage.setItem(COLOR_SCHEME_KEY, 'dark')
    window.dispatchEvent(new StorageEvent('storage', { key: COLOR_SCHEME_KEY, newValue: 'dark', storageArea: window.localStorage }))
    await nextTick()
    expect(isDark()).toBe(true)
  })

  // Holding transitions forces a style pass of the whole document: only a switch pays for it.
  it('holds transitions while the theme switches, not when the dark class already stands', async () => {
    followColorScheme()
    setDarkMode(false)
    await nextTick()
    const held = vi.spyOn(document.head, 'appendChild')
    const holds = () => held.mock.calls.filter(([n]) => /transition:\s*none/.test(n.textContent ?? '')).length

    setDarkMode(true)
    await nextTick()
    expect(isDark()).toBe(true)
    expect(holds()).toBe(1)

    // The loading view set the class before the app started; the app applies the mode again.
    window.localStorage.setItem(COLOR_SCHEME_KEY, 'auto')
    document.documentElement.classList.remove('dark')
    window.dispatchEvent(new StorageEvent('storage', { key: COLOR_SCHEME_KEY, newValue: 'auto', storageArea: window.localStorage }))
    await nextTick()
    expect(isDark()).toBe(false)
    expect(holds()).toBe(1)
  })
})
