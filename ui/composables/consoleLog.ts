// Every console call of the five kinds also goes to the native log, whose level filter decides
// what is written (only errors, as it is set).
import { consoleMessage } from '~/logic/consoleMessage'
import { debug, error, info, warn } from '~/platform/log'

const FORWARDED = { log: info, debug, info, warn, error } as const

let installed = false

export function forwardConsoleToLog(): void {
  if (installed) return
  installed = true
  for (const method of Object.keys(FORWARDED) as (keyof typeof FORWARDED)[]) {
    const own = console[method].bind(console)
    const send = FORWARDED[method]
    console[method] = (...args: unknown[]) => {
      own(...args)
      // Not awaited, and a failed send is not logged again (that would loop).
      send(consoleMessage(args)).catch(() => {})
    }
  }
}
