// The room's own rules over the two core runs of the main page: joining and leaving with the
// client core (the tray, the DHCP address, the device metric, reconnecting), and starting and
// stopping the relay-server core for the relay-server window.
import { useTimeoutFn } from '@vueuse/core'
import { onScopeDispose, reactive } from 'vue'
import { buildClientArgs, buildServerArgs } from '~/logic/coreArgs'
import { metricPlan, readCoreLine } from '~/logic/outputWatcher'
import { REQUESTING_LINE } from '~/logic/tray'
import { PageEvent, type StartStopServerPayload } from '~/platform/pageEvents'
import { Command } from '~/platform/shell'
import { getAllWindows } from '~/platform/window'
import { checkCorePermission } from '~/composables/corePermission'
import { notify } from '~/composables/message'
import { subscribe, type Remover } from '~/composables/subscription'
import { CLIENT_CORE, SERVER_CORE, useCoreRun } from '~/composables/useCoreRun'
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
    memberVisible: false,
  })
  const client = useCoreRun(CLIENT_CORE)
  const server = useCoreRun(SERVER_CORE)
  let starting = false
  // The delayed join of a reconnect; armed by `reconnectConnection` only.
  const rejoin = useTimeoutFn(() => { startConnection() }, RECONNECT_DELAY_MS, { immediate: false })

  async function setMetric(devName: string) {
    const plan = metricPlan(devName, store.config.enableNetCardMetric, store.config.netCardMetricValue)
    if (!plan) return
    if ('refused' in plan) {
      notify.warning(plan.refused)
      return
    }
    try {
      await Command.create('netsh', plan.args, { encoding: 'gb2312' }).execute()
    } catch (e) {
      console.error(e)
      notify.error('跃点设置失败')
    }
  }

  /** Follows one line of the client core (the run logs it afterwards). */
  function watchCoreOutput(text: string) {
    state.isStart = true
    if (text === '') return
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
  client.onLine(watchCoreOutput)

  /** The client core ended by itself: back to idle, and say why. */
  client.onEnded((text) => {
    state.startLoading = false
    notify.error(text)
    leaveRoom().catch(e => console.error(e))
  })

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
    client.unfollow()
    await leaveRoom()
    await client.stop()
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
    state.startLoading = true
    await checkCorePermission()
    await client.start(args)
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
    rejoin.start()
  }

  /** The relay-server window's start/stop request. */
  async function startStopServer(args: string[]) {
    if (server.pid.value === null) return startServer(args)
    await server.stop()
  }

  /** The relay-server start at launch, with the list of the settings. */
  async function autostartServer() {
    const built = buildServerArgs(store.serverConfig)
    if (!built.ok) {
      notify.error(built.message)
      return
    }
    await startServer(built.args)
  }

  async function startServer(args: string[]) {
    await checkCorePermission()
    await server.start(args)
  }

  let offStartStopServer: Remover | undefined
  function listenStartStopServer() {
    offStartStopServer?.()
    offStartStopServer = subscribe<StartStopServerPayload>(PageEvent.StartStopServer, (p) => {
      const args = Array.isArray(p?.args) ? p.args.filter((a): a is string => typeof a === 'string') : []
      startStopServer(args).catch(e => console.error(e))
    })
  }

  // The page's end stops the client core; the relay server runs on until quitting.
  onScopeDispose(() => {
    offStartStopServer?.()
    client.stop()
  })

  return {
    state,
    client,
    server,
    startConnection,
    stopConnection,
    reconnectConnection,
    startStopServer,
    autostartServer,
    listenCorePid: client.listenPid,
    listenServerPid: server.listenPid,
    listenStartStopServer,
  }
}

export type Connection = ReturnType<typeof useConnection>
