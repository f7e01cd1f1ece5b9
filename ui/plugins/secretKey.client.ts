import { loadSecretKey } from '~/platform/secret'

// The room passwords in the stored settings open only with the user's key. It is asked for as
// soon as the app's first script runs, so the answer comes while the router loads the page, and
// the plugin waits for it before the app (and with it the store `main`) is created. A failure is
// held until then, so it is reported once, by the plugin.
const keyLoaded: Promise<unknown> = loadSecretKey().then(() => undefined, (err: unknown) => err ?? new Error('the secret key could not be loaded'))

export default defineNuxtPlugin({
  name: 'secret-key',
  async setup() {
    const err = await keyLoaded
    if (err) console.error(err)
  },
})
