// The relay-server window: edits `serverConfig`, asks the main window to start or stop the relay
// server, and shows what the main window pushes of it every 650 ms.
import { ref } from 'vue'
import { buildServerArgs } from '~/logic/coreArgs'
import { awaitTo } from '~/logic/helpers'
import { emitTo } from '~/platform/event'
import { PageEvent, type ServerLogsPayload } from '~/platform/pageEvents'
import { useMainStore } from '~/stores/main'
import { notify } from './message'
import { listenStoreChanges } from './storeSync'
import { useHeldLog } from './useHeldLog'
import { useSubscription } from './subscription'

export function useServerWindow() {
  const store = useMainStore()
  const log = ref('')
  const isStart = ref(false)
  /** The start/stop button waits for the next push. */
  const loading = ref(true)
  const privateDialogVisible = ref(false)

  listenStoreChanges()

  const { held, take } = useHeldLog('server')

  useSubscription<Partial<ServerLogsPayload>>(PageEvent.ServerLogs, push => {
    // Only new lines come; the text is rebuilt when they change it.
    if (take(push?.log)) log.value = held.text()
    isStart.value = typeof push?.threadId === 'number' && push.threadId !== 0
    loading.value = false
    if (typeof push?.ended === 'string') notify.error(push.ended)
  })

  // The main window decides from its own record whether this starts or stops the relay server.
  async function startStopServer() {
    loading.value = true
    const built = buildServerArgs(store.serverConfig)
    if (!built.ok) {
      notify[built.level](built.message)
      loading.value = false
      return
    }
    const [err] = await awaitTo(emitTo('main', PageEvent.StartStopServer, { args: built.args }))
    if (err) console.error('startStopServer:', err)
  }

  function onPrivateModeClick() {
    if (store.serverConfig.privateMode) store.serverConfig.privateMode = false
    else privateDialogVisible.value = true
  }

  /** The dialog's only way out: it switches private mode on. */
  function enablePrivateMode() {
    privateDialogVisible.value = false
    store.serverConfig.privateMode = true
  }

  return { log, isStart, loading, privateDialogVisible, startStopServer, onPrivateModeClick, enablePrivateMode }
}
