// A repeating 650 ms push of a value from the main window to one child window: started when the
// child is shown, stopped when it closes, and stopped with the page.
import { useIntervalFn } from '@vueuse/core'
import { emitTo } from '~/platform/event'

export const PUSH_INTERVAL_MS = 650

export interface PushTimer {
  /** (Re)starts the timer; the first push comes one interval later. */
  start: () => void
  stop: () => void
}

export function usePushTimer(label: string, event: string, read: () => unknown): PushTimer {
  const { pause, resume } = useIntervalFn(() => {
    emitTo(label, event, read()).catch(() => {}) // the window may be closing; the next tick tries again
  }, PUSH_INTERVAL_MS, { immediate: false })
  return {
    start: () => { pause(); resume() },
    stop: pause,
  }
}
