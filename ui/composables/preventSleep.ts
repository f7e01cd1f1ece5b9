// Keeps the system awake while the launcher runs: one repeating call every 15 s, owned by the
// calling scope, so it ends with its page.
import { useIntervalFn } from '@vueuse/core'
import { allowSleep, preventSleep } from '~/platform/sleep'

export const PREVENT_SLEEP_PERIOD_MS = 15_000

export function usePreventSleep() {
  const timer = useIntervalFn(() => {
    preventSleep().catch(err => console.error(err))
  }, PREVENT_SLEEP_PERIOD_MS, { immediate: false })

  return {
    /** (Re)starts the timer; the first call comes one period after the start. */
    start(): void {
      timer.pause()
      timer.resume()
    },
    /** Stops the timer, if any, and lets the system sleep again. */
    stop(): Promise<boolean> {
      timer.pause()
      return allowSleep()
    },
  }
}
