// Listeners that can be removed at once. `listen` answers asynchronously, so a removal that comes
// first takes effect as soon as the answer arrives, and no event reaches the handler after it.
import { onScopeDispose } from 'vue'
import { listen, type Options, type UnlistenFn } from '~/platform/event'

export type Remover = () => void

const logged = (err: unknown) => { console.error(err) }

/** The remover of a listener still being registered: called early, it undoes the listener on arrival. */
export function heldRemover(pending: Promise<UnlistenFn>, onFail: (err: unknown) => void = logged): Remover {
  let off: UnlistenFn | undefined
  let gone = false
  pending.then(u => (gone ? u() : (off = u)), onFail)
  return () => {
    gone = true
    off?.()
  }
}

/** Follows `event` until the returned remover is called. */
export function subscribe<T>(event: string, handler: (payload: T) => void, options?: Options): Remover {
  let gone = false
  const remove = heldRemover(listen<T>(event, (e) => { if (!gone) handler(e.payload) }, options))
  return () => {
    gone = true
    remove()
  }
}

/** Keeps a listener still being registered until the calling scope ends. */
export function useHeldRemover(pending: Promise<UnlistenFn>, onFail?: (err: unknown) => void): void {
  onScopeDispose(heldRemover(pending, onFail))
}

/** Follows an event sent to this window for as long as the calling scope lives. */
export function useSubscription<T>(event: string, handler: (payload: T | undefined) => void): void {
  onScopeDispose(subscribe<T | undefined>(event, handler))
}
