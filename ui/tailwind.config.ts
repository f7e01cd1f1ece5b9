import type { Config } from 'tailwindcss'

export default {
  darkMode: 'class',
  content: [
    './app.vue',
    './components/**/*.{vue,ts}',
    './layouts/**/*.vue',
    './pages/**/*.vue',
    './logic/**/*.ts',
    './platform/**/*.ts',
  ],
  theme: { extend: {} },
  plugins: [],
} satisfies Config
