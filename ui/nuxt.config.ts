// The interface is a static single-page app served by the launcher from its embedded file
// table under a custom scheme: no server rendering, hash routes, and every asset reference
// relative to the document so it resolves against whatever origin the web view uses.
export default defineNuxtConfig({
  compatibilityDate: '2025-07-15',
  ssr: false,
  telemetry: false,
  devtools: { enabled: false },

  modules: ['@pinia/nuxt', 'pinia-plugin-persistedstate/nuxt', '@element-plus/nuxt', '@nuxtjs/tailwindcss'],

  app: {
    rootId: '__lanvora',
    buildAssetsDir: '__lanvora/',
    cdnURL: './',
    teleportId: 'teleports',
    head: {
      title: 'lanvora-game',
      meta: [
        { charset: 'utf-8' },
        { name: 'viewport', content: 'width=device-width, initial-scale=1' },
      ],
    },
  },

  router: { options: { hashMode: true } },

  // What a window shows from its document's first paint until the page is mounted: the page's
  // background in the stored theme and a loading line. It sits beside the app's root and goes
  // when the page has resolved, so no frame between the two is blank.
  spaLoadingTemplate: 'spa-loading-template.html',

  runtimeConfig: {
    // Nuxt normalises app.buildAssetsDir to "/__lanvora/"; the boot configuration keeps the
    // folder relative like cdnURL (asset URLs are joined the same way either way).
    app: { buildAssetsDir: '__lanvora/' },
    public: {
      // The store `main` persists under `__kzp_persisted_main` in local storage.
      piniaPluginPersistedstate: {
        key: '__kzp_persisted_%id',
        storage: 'localStorage',
      },
    },
  },

  css: ['~/assets/css/main.css'],

  tailwindcss: {
    cssPath: false,
    viewer: false,
  },

  elementPlus: {
    importStyle: 'css',
    themes: ['dark'],
  },

  vite: {
    build: {
      rollupOptions: {
        output: {
          // Each script is one more request through the program's scheme and one more response
          // for the window's main thread to take in: chunks below this size go into a chunk that
          // the same pages load, as long as no page then runs code it did not run before.
          experimentalMinChunkSize: 40000,
        },
      },
    },
  },

  hooks: {
    // The program's scheme answers without caching, so a prefetched file would only be fetched
    // twice; and every request of the document's start takes the launcher's main thread, which
    // also answers the stylesheet the loading view waits for. Pages load their chunks as they
    // import them.
    'build:manifest': (manifest) => {
      for (const chunk of Object.values(manifest)) {
        if (chunk.isEntry) chunk.dynamicImports = []
      }
    },
  },

  experimental: {
    spaLoadingTemplateLocation: 'body',
    // The import map would be a second inline script, which the content-security policy
    // (which admits only the boot configuration script by hash) would block.
    entryImportMap: false,
  },
})
