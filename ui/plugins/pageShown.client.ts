// Marks on the page's performance timeline ("lanvora:page-shown") the frame in which the window's
// own content replaced its loading view: the loading view goes when the app's root has resolved,
// and the mark is taken once that frame has been drawn. It lets a window's start-up be timed from
// outside without watching the document from its first instant.
export default defineNuxtPlugin({
  name: 'page-shown',
  setup(nuxtApp) {
    nuxtApp.hooks.hookOnce('app:suspense:resolve', () => {
      requestAnimationFrame(() => setTimeout(() => performance.mark('lanvora:page-shown')))
    })
  },
})
