// A log window's copy of a log of the main window: each push brings the lines added since the one
// before, and a window that finds lines missing (a push lost while its page was still loading)
// tells the main window where its copy stops.
import { HeldLog, isLogPush } from '~/logic/logLines'
import { emitTo } from '~/platform/event'
import { PageEvent, type LogsSincePayload } from '~/platform/pageEvents'

export function useHeldLog(label: LogsSincePayload['label']) {
  const held = new HeldLog()

  /** Takes a push; answers whether the lines held changed. */
  function take(push: unknown): boolean {
    if (!isLogPush(push)) return false
    const { changed, missingFrom } = held.take(push)
    if (missingFrom !== undefined) {
      const ask: LogsSincePayload = { label, from: missingFrom }
      emitTo('main', PageEvent.LogsSince, ask).catch(e => console.error(e))
    }
    return changed
  }

  return { held, take }
}
