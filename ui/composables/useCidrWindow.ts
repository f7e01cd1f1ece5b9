// The subnet-proxy window: the switch may change only while the client core is not started
// (the main window pushes that flag every 650 ms), and while it runs with the proxy on the
// window shows the room's routes.
import { onScopeDispose, ref, shallowRef } from 'vue'
import { CLI_FAILED_TO_CONNECT, parseObjectList } from '~/logic/cliAnswers'
import { awaitTo } from '~/logic/helpers'
import type { RouteRow } from '~/logic/routes'
import { getRouteByCli } from '~/platform/cliQueries'
import { PageEvent } from '~/platform/pageEvents'
import { useMainStore } from '~/stores/main'
import { listenStoreChanges } from './storeSync'
import { useSubscription } from './subscription'
import { useSleep } from './useSleep'

/** The main window's push interval; the repeated route query keeps at most that pace. */
export const ROUTE_RETRY_MS = 650

export function useCidrWindow() {
  const store = useMainStore()
  const route = shallowRef<RouteRow[]>([])
  const isStart = ref(false)
  const isSwitchEnable = ref(false)
  const isRunning = ref(false)

  let disposed = false
  onScopeDispose(() => { disposed = true })
  const pause = useSleep()

  listenStoreChanges()

  /**
   * Asks for the routes until an answer other than the "cannot connect" marker comes. A client
   * that fails at once would make that a busy loop, so a new query starts no sooner than one push
   * interval after the one before; the window stays one query at a time throughout.
   */
  async function queryRoutes() {
    isRunning.value = true
    try {
      while (!disposed) {
        const started = Date.now()
        const [err, answer] = await awaitTo(getRouteByCli())
        if (disposed) return
        if (err) {
          console.error('get_route_by_cli:', err)
          return
        }
        if (answer === CLI_FAILED_TO_CONNECT) {
          route.value = []
          await pause(ROUTE_RETRY_MS - (Date.now() - started))
          continue
        }
        // The empty answer (no client) and text that is no route list keep the rows.
        const rows = typeof answer === 'string' && answer !== '' ? parseObjectList(answer) : null
        if (rows) route.value = rows
        return
      }
    } finally {
      isRunning.value = false
    }
  }

  useSubscription<boolean>(PageEvent.Route, async started => {
    isStart.value = started === true
    if (isStart.value) {
      isSwitchEnable.value = false
      if (store.cidrEnable && !isRunning.value) await queryRoutes()
      else route.value = []
    } else {
      isSwitchEnable.value = true
      route.value = []
    }
  })

  return { route, isStart, isSwitchEnable, isRunning }
}
