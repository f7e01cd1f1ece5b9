// Follows an event sent to this window for as long as the calling scope lives.
import { onScopeDispose } from 'vue'
import { listen, type UnlistenFn } from '~/platform/event'

export function useWindowEvent<T>(event: string, handler: (payload: T | undefined) => void): void {
  let off: UnlistenFn | undefined
  let gone = false
  listen<T>(event, e => {
    if (!gone) handler(e.payload)
  }).then(
    u => (gone ? u() : (off = u)),
    err => console.error(`listen ${event}:`, err),
  )
  onScopeDispose(() => {
    gone = true
    off?.()
  })
}
