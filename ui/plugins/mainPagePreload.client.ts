// The main window's page, with its components and styles, starts loading before the plugins that
// wait on the native side, so that it is in by the time the router asks for it. Other windows
// show other routes and skip it.
export default defineNuxtPlugin({
  name: 'main-page-preload',
  setup() {
    const route = window.location.hash.replace(/^#\/?/, '')
    if (route === '') import('~/pages/index.vue').catch(() => { /* the router's own import reports it */ })
  },
})
