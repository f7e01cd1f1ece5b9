// The two cores of the main page: joining and leaving the room with the client core, following its
// output, and starting and stopping the relay-server core for the relay-server window.
import { onScopeDispose, reactive, ref } from 'vue'
import { buildClientArgs, buildServerArgs } from '~/core/coreArgs'
import { LogRing, lineMasker } from '~/core/coreLog'
import { isErrorLine } from '~/core/logLines'
import { metricArgs, readCoreLine } from '~/core/outputWatcher'
import { REQUESTING_LINE } from '~/core/tray'
import { CoreEvent, runCommand, stopCommand, type CoreExit } from '~/platform/coreControl'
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
  /** The relay-server window is open: it shows why its core ended, else this page does. */
  serverWindowOpen?: () => boolean
}

export const RECONNECT_DELAY_MS = 2000
/** How long the configuration-file start and the reconnect notices stay. */
export const CONFIG_START_NOTICE_MS = 5000
export const RECONNECT_NOTICE_MS = 2200

/** One run of a core: how its lines are masked, and its last line that reads as an error. */
export interface Run {
  mask: (line: string) => string
  lastError: string
}

const newRun = (args: readonly string[]): Run => ({ mask: lineMasker(args), lastError: '' })

/** Why a core ended, as the window says it: its last error line, else its exit, else the start's error. */
export function endedMessage(run: Run, exit: CoreExit): string {
  const reason = run.lastError ||
    (typeof exit.code === 'number' ? `退出码 ${exit.code}` : '') ||
    (typeof exit.signal === 'number' ? `信号 ${exit.signal}` : '') ||
    exit.error || '未知原因'
  return `内核已退出: ${reason}`
}

export function useConnection({ tray, configStartArgs, serverWindowOpen }: ConnectionDeps) {
  const store = useMainStore()
  const state = reactive({
    isStart: false,
    startLoading: false,
    isSuccessGetIp: false,
    memberVisible: false,
  })
  // The two logs live outside the reactive state: a core may write thousands of lines a second,
  // and only the pushes read them.
  const clientLog = new LogRing()
  const serverLog = new LogRing()
  /** The relay-server core's id; shown by the menu, so it is observable. */
  const serverThreadId = ref<number | null>(null)
  let threadId: number | null = null
  let clientRun = newRun([])
  let serverRun = newRun([])
  let serverNotice: string | undefined
  let starting = false
  let reconnectTimer: ReturnType<typeof setTimeout> | undefined
  const listeners: {
    output?: Remover
    exit?: Remover
    threadId?: Remover
    serverOutput?: Remover
    serverExit?: Remover
    serverThreadId?: Remover
    startStopServer?: Remover
  } = {}

  /** Adds a line of `run` to `ring`, masked, and remembers it when it reads as an error. */
  function addLog(ring: LogRing, run: Run, line: string) {
    const kept = run.mask(line)
    ring.push(kept)
    // The first line is the echo of the arguments, whatever it holds.
    if (ring.size > 1 && isErrorLine(kept)) run.lastError = kept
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
    addLog(clientLog, clientRun, text)
  }

  /** An end of the run: the one whose id came, or a start that failed before any id. */
  const isThisRun = (exit: CoreExit | null | undefined, id: number | null) =>
    !!exit && typeof exit.pid === 'number' && (exit.pid === 0 ? id === null && !!exit.error : exit.pid === id)

  /** The client core ended by itself: back to idle, and say why. */
  async function clientEnded(exit: CoreExit) {
    dropClientListeners()
    threadId = null
    state.startLoading = false
    notify.error(endedMessage(clientRun, exit))
    await leaveRoom()
  }

  function listenOutput() {
    dropClientListeners()
    listeners.output = subscribe<string>(CoreEvent.CommandOutput, watchCoreOutput)
    listeners.exit = subscribe<CoreExit>(CoreEvent.CommandExit, (exit) => {
      if (isThisRun(exit, threadId)) clientEnded(exit).catch(e => console.error(e))
    })
  }

  // A stop asked for removes these first: its end is no news.
  function dropClientListeners() {
    listeners.output?.()
    listeners.exit?.()
    listeners.output = undefined
    listeners.exit = undefined
  }

  /** Removes the output listener at once, stops the client core by its id and forgets the id. */
  async function stopClientCore() {
    dropClientListeners()
    const id = threadId
    threadId = null
    await stopCommand(id).catch(e => console.error(e))
  }

  /** The room state, the address, the member window and the tray back to idle. */
  async function leaveRoom() {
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
  }

  async function stopConnection() {
    // No line may count after this point: the listeners go before the first wait.
    dropClientListeners()
    await leaveRoom()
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
    clientLog.clear()
    state.startLoading = true
    await stopClientCore()
    clientRun = newRun(args)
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

  function dropServerListeners() {
    listeners.serverOutput?.()
    listeners.serverExit?.()
    listeners.serverOutput = undefined
    listeners.serverExit = undefined
  }

  /** The relay-server core ended by itself: it counts as stopped, and its window says why. */
  function serverEnded(exit: CoreExit) {
    dropServerListeners()
    serverThreadId.value = null
    const text = endedMessage(serverRun, exit)
    if (serverWindowOpen?.()) serverNotice = text
    else notify.error(text)
  }

  function listenServerOutPut() {
    dropServerListeners()
    listeners.serverOutput = subscribe<string | null>(CoreEvent.ServerCommandOutput, (line) => {
      addLog(serverLog, serverRun, line ?? '')
    })
    listeners.serverExit = subscribe<CoreExit>(CoreEvent.ServerCommandExit, (exit) => {
      if (isThisRun(exit, serverThreadId.value)) serverEnded(exit)
    })
  }

  async function startServerCore(args: string[]) {
    dropServerListeners()
    await stopCommand(serverThreadId.value).catch(e => console.error(e))
    serverLog.clear()
    serverRun = newRun(args)
    listenServerOutPut()
    await runCommand(args, true)
  }

  /** The relay-server window's start/stop request. */
  async function startStopServer(args: string[]) {
    if (serverThreadId.value === null) return startServerCore(args)
    dropServerListeners()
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

  /** Why the relay-server core ended, once, for its window's next push. */
  function takeServerNotice(): string | undefined {
    const text = serverNotice
    serverNotice = undefined
    return text
  }

  onScopeDispose(() => {
    clearTimeout(reconnectTimer)
    stopClientCore()
    listeners.startStopServer?.()
    listeners.threadId?.()
    listeners.serverThreadId?.()
    dropServerListeners()
  })

  return {
    state,
    clientLog,
    serverLog,
    serverThreadId,
    ids,
    takeServerNotice,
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
