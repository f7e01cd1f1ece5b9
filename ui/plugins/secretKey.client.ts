import { loadSecretKey } from '~/platform/secret'

// The room passwords in the stored settings open only with the user's key: fetch it before the
// app (and with it the store `main`) is created.
export default defineNuxtPlugin({
  name: 'secret-key',
  async setup() {
    try {
      await loadSecretKey()
    }
    catch (err) {
      console.error(err)
    }
  },
})
