// A pause between the steps of a loop, on a timer that the calling scope owns: a pause still
// pending when the scope ends never resolves, so no step runs after the page is gone.
import { useTimeoutFn } from '@vueuse/core'

/** One pause at a time: a new one replaces the pending one. */
export function useSleep(): (ms: number) => Promise<void> {
  let delay = 0
  let wake: (() => void) | undefined
  const timer = useTimeoutFn(() => wake?.(), () => delay, { immediate: false })
  return ms => new Promise<void>((resolve) => {
    wake = resolve
    delay = Math.max(0, ms)
    timer.start()
  })
}
