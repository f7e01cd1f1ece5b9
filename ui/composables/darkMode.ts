// The dark theme: one mode ("auto", "light", "dark") for all windows under "vueuse-color-scheme".
// Every window follows the key, so a change in one reaches the others through storage events.
// The loading view (spa-loading-template.html) reads the same key, the same way, before any of
// this runs, so a window's first frame already wears the theme.
import { useColorMode, usePreferredDark, useStorage, type BasicColorMode } from '@vueuse/core'
import { effectScope } from 'vue'

export const COLOR_SCHEME_KEY = 'vueuse-color-scheme'

interface ColorScheme {
  mode: ReturnType<typeof useStorage<BasicColorMode | 'auto'>>
  systemDark: ReturnType<typeof usePreferredDark>
}

let scheme: ColorScheme | undefined

// A change of theme is applied with transitions held, so nothing fades between the two; holding
// them costs a style pass of the whole document. When the dark class is already as wanted (the
// loading view set it before the app started, and the mode is applied again as the app mounts),
// only the mode's own class is set, without that pass.
function applyTheme(mode: BasicColorMode, apply: (mode: BasicColorMode) => void): void {
  const root = document.documentElement
  if (root.classList.contains('dark') !== (mode === 'dark')) return apply(mode)
  root.classList.toggle('light', mode === 'light')
}

/** Starts following the stored mode in this window (once); "auto" is written when none is stored. */
export function followColorScheme(): ColorScheme {
  if (!scheme) {
    // Lives as long as the window, outside any page's scope.
    scheme = effectScope(true).run(() => {
      const mode = useStorage<BasicColorMode | 'auto'>(COLOR_SCHEME_KEY, 'auto', undefined, { flush: 'sync' })
      useColorMode({ storageRef: mode, disableTransition: true, onChanged: applyTheme })
      return { mode, systemDark: usePreferredDark() }
    })!
  }
  return scheme
}

/** The mode to store for `dark`: "auto" when the system already prefers it. */
export function modeFor(dark: boolean, systemDark: boolean): 'auto' | 'dark' | 'light' {
  if (dark === systemDark) return 'auto'
  return dark ? 'dark' : 'light'
}

/**
 * Sets the theme: the mode becomes "auto" when the system already prefers `dark`, else "dark" or
 * "light". The mode is written at once, and the write raises a storage event in this window too,
 * so its own storage listeners hear of it.
 */
export function setDarkMode(dark: boolean): void {
  const { mode, systemDark } = followColorScheme()
  mode.value = modeFor(dark, systemDark.value)
}
