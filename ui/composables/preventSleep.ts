// Keeps the system awake while the launcher runs: one repeating call per window, every 15 s.
import { allowSleep, preventSleep } from '~/platform/sleep'

export const PREVENT_SLEEP_PERIOD_MS = 15_000

let timer: ReturnType<typeof setInterval> | undefined

function clearTimer() {
  if (timer !== undefined) clearInterval(timer)
  timer = undefined
}

/** (Re)starts the timer; the first call comes one period after the start. */
export function startPreventSleep(): void {
  clearTimer()
  timer = setInterval(() => {
    preventSleep().catch(err => console.error(err))
  }, PREVENT_SLEEP_PERIOD_MS)
}

/** Stops the timer, if any, and lets the system sleep again. */
export function stopPreventSleep(): Promise<boolean> {
  clearTimer()
  return allowSleep()
}
