// The two cores of the main page: joining and leaving the room with the client core, following its
// output, and starting and stopping the relay-server core for the relay-server window.
import { onScopeDispose, reactive, ref } from 'vue'
import { buildClientArgs, buildServerArgs } from '~/core/coreArgs'
import { appendLogLine, maskLine } from '~/core/coreLog'
import { metricArgs, readCoreLine } from '~/core/outputWatcher'
import { REQUESTING_LINE } from '~/core/tray'
import { CoreEvent, runCommand, stopCommand } from '~/platform/coreControl'
import { PageEvent, type StartStopServerPayload } from '~/platform/pageEvents'
import { Command } from '~/platform/shell'
import { getAllWindows } from '~/platform/window'
import { notify } from '~/composables/message'
import { subscribe, type Remover } from '~/composables/subscription'
import { useMainStore } from '~/stores/main'

export interface ConnectionTray {
  setTrayTooltip: (extra?: string) => Promise<void>
  setTrayIcon: (connected: boolean) => Promise<void>
}

export interface ConnectionDeps {
  tray: ConnectionTray
  /** The configuration-file start's list ("-c" and the file), or [] when it cannot start. */
  configStartArgs: () => Promise<string[]>
}

export const RECONNECT_DELAY_MS = 2000
/** How long the configuration-file start and the reconnect notices stay. */
export const CONFIG_START_NOTICE_MS = 5000
export const RECONNECT_NOTICE_MS = 2200

export function useConnection({ tray, configStartArgs }: ConnectionDeps) {
  const store = useMainStore()
  const state = reactive({
    isStart: false,
    startLoading: false,
    isSuccessGetIp: false,
    log: '',
    serverLog: '',
    memberVisible: false,
  })
  /** The relay-server core's id; shown by the menu, so it is observable. */
  const serverThreadId = ref<number | null>(null)
  let threadId: number | null = null
  let clientArgs: string[] = []
  let serverArgs: string[] = []
  let starting = false
  let reconnectTimer: ReturnType<typeof setTimeout> | undefined
  const listeners: {
    output?: Remover
    threadId?: Remover
    serverOutput?: Remover
    serverThreadId?: Remover
    startStopServer?: Remover
  } = {}

  function addLog(line: string) {
    state.log = appendLogLine(state.log, maskLine(line, clientArgs))
  }

  async function setMetric(devName: string) {
    const args = metricArgs(devName, store.config.enableNetCardMetric, store.config.netCardMetricValue)
    if (!args) return
    try {
      await Command.create('netsh', args, { encoding: 'gb2312' }).execute()
    } catch (e) {
      console.error(e)
      notify.error('跃点设置失败')
    }
  }

  /** Follows one line of the client core. */
  function watchCoreOutput(line: string | null | undefined) {
    const text = line ?? ''
    state.isStart = true
    if (text !== '') {
      state.startLoading = false
      const facts = readCoreLine(text, store.configStartEnable || store.config.dhcp)
      if (facts.configIp) store.config.ipv4 = facts.configIp
      if (facts.peerAdded && !state.isSuccessGetIp) {
        tray.setTrayIcon(true)
        state.isSuccessGetIp = true
        tray.setTrayTooltip(`IP: ${store.config.ipv4}`)
      }
      if (facts.dhcpIp) {
        store.config.ipv4 = facts.dhcpIp
        tray.setTrayTooltip(`IP: ${facts.dhcpIp}`)
      }
      if (facts.devName !== undefined) setMetric(facts.devName)
    }
    addLog(text)
  }

  function listenOutput() {
    listeners.output?.()
    listeners.output = subscribe<string>(CoreEvent.CommandOutput, watchCoreOutput)
  }

  /** Removes the output listener at once, stops the client core by its id and forgets the id. */
  async function stopClientCore() {
    listeners.output?.()
    listeners.output = undefined
    const id = threadId
    threadId = null
    await stopCommand(id).catch(e => console.error(e))
  }

  async function stopConnection() {
    // No line may count after this point: the listener goes before the first wait.
    listeners.output?.()
    listeners.output = undefined
    state.isStart = false
    state.isSuccessGetIp = false
    if (store.config.dhcp) store.config.ipv4 = ''
    try {
      const members = (await getAllWindows()).filter(w => w.label === 'member')
      if (members.length) {
        state.memberVisible = false
        for (const w of members) if (await w.isVisible()) await w.destroy()
      }
    } catch (e) {
      console.error(e)
    }
    await tray.setTrayIcon(false)
    await tray.setTrayTooltip()
    await stopClientCore()
  }

  async function join() {
    await tray.setTrayTooltip(REQUESTING_LINE)
    let args: string[]
    if (store.configStartEnable) {
      args = await configStartArgs()
    } else {
      const built = buildClientArgs(store.$state)
      if (!built.ok) notify[built.level](built.message)
      args = built.ok ? built.args : []
    }
    if (args.length === 0) {
      await stopConnection()
      return
    }
    if (args[0] === '-c') notify.warning('使用配置文件中.', CONFIG_START_NOTICE_MS)
    state.log = ''
    state.startLoading = true
    await stopClientCore()
    clientArgs = args
    listenOutput()
    await runCommand(args)
  }

  /** Leaves the room when started, else joins it. A click while a join is under way does nothing. */
  async function startConnection() {
    if (state.isStart) return stopConnection()
    if (starting) return
    starting = true
    try {
      await join()
    } catch (e) {
      console.error(e)
    } finally {
      starting = false
    }
  }

  async function reconnectConnection() {
    if (!state.isStart) return startConnection()
    notify.info('正在重新联机...', RECONNECT_NOTICE_MS)
    await startConnection()
    clearTimeout(reconnectTimer)
    reconnectTimer = setTimeout(() => { startConnection() }, RECONNECT_DELAY_MS)
  }

  function listenServerOutPut() {
    listeners.serverOutput?.()
    listeners.serverOutput = subscribe<string | null>(CoreEvent.ServerCommandOutput, (line) => {
      state.serverLog = appendLogLine(state.serverLog, maskLine(line ?? '', serverArgs))
    })
  }

  async function startServerCore(args: string[]) {
    listeners.serverOutput?.()
    listeners.serverOutput = undefined
    await stopCommand(serverThreadId.value).catch(e => console.error(e))
    state.serverLog = ''
    serverArgs = args
    listenServerOutPut()
    await runCommand(args, true)
  }

  /** The relay-server window's start/stop request. */
  async function startStopServer(args: string[]) {
    if (serverThreadId.value === null) return startServerCore(args)
    listeners.serverOutput?.()
    listeners.serverOutput = undefined
    const id = serverThreadId.value
    serverThreadId.value = null
    await stopCommand(id).catch(e => console.error(e))
  }

  /** The relay-server start at launch, with the list of the settings. */
  async function autostartServer() {
    const built = buildServerArgs(store.serverConfig)
    if (!built.ok) {
      notify.error(built.message)
      return
    }
    await startServerCore(built.args)
  }

  const isId = (id: unknown): id is number => typeof id === 'number' && id !== 0

  function listenThreadId() {
    listeners.threadId = subscribe<number>(CoreEvent.ThreadId, (id) => { if (isId(id)) threadId = id })
  }

  function listenServerThreadId() {
    listeners.serverThreadId = subscribe<number>(CoreEvent.ServerThreadId, (id) => { if (isId(id)) serverThreadId.value = id })
  }

  function listenStartStopServer() {
    listeners.startStopServer = subscribe<StartStopServerPayload>(PageEvent.StartStopServer, (p) => {
      const args = Array.isArray(p?.args) ? p.args.filter((a): a is string => typeof a === 'string') : []
      startStopServer(args).catch(e => console.error(e))
    })
  }

  /** The process ids, for quitting. */
  const ids = () => ({ client: threadId, server: serverThreadId.value })

  onScopeDispose(() => {
    clearTimeout(reconnectTimer)
    stopClientCore()
    listeners.startStopServer?.()
    listeners.threadId?.()
    listeners.serverThreadId?.()
    listeners.serverOutput?.()
  })

  return {
    state,
    serverThreadId,
    ids,
    startConnection,
    stopConnection,
    reconnectConnection,
    stopClientCore,
    watchCoreOutput,
    startStopServer,
    autostartServer,
    listenThreadId,
    listenServerThreadId,
    listenStartStopServer,
  }
}
