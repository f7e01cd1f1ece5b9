// A listener of a native or window event that can be removed at once: `listen` answers
// asynchronously, so a removal that comes first takes effect as soon as the answer arrives, and no
// event reaches the handler after the removal.
import { listen, type Options } from '~/platform/event'

export type Remover = () => void

export function subscribe<T>(event: string, handler: (payload: T) => void, options?: Options): Remover {
  let off: (() => void) | undefined
  let gone = false
  listen<T>(event, (e) => { if (!gone) handler(e.payload) }, options).then(
    (u) => { if (gone) u(); else off = u },
    (err) => { console.error(err) },
  )
  return () => {
    gone = true
    off?.()
  }
}
