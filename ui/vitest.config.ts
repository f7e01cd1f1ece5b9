import { fileURLToPath } from 'node:url'
import vue from '@vitejs/plugin-vue'
import { defineConfig } from 'vitest/config'

export default defineConfig({
  plugins: [vue()],
  resolve: {
    alias: { '~': fileURLToPath(new URL('./', import.meta.url)) },
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/**/*.test.ts'],
    // CTest runs this suite beside the end-to-end tests; a page mount on a loaded 2-core machine
    // can take longer than the default 5 s without anything being wrong.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
})
