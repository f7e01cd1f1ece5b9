// The child windows the main page opens, their open flags, and the 650 ms pushes that keep the
// log, subnet-proxy and relay-server windows up to date.
import { reactive, onScopeDispose } from 'vue'
import type { ChildLabel } from '~/logic/childWindows'
import { LogFeed } from '~/logic/coreLog'
import { PageEvent, type LogsSincePayload, type ServerLogsPayload } from '~/platform/pageEvents'
import { useChildWindows } from '~/composables/childWindow'
import { notify } from '~/composables/message'
import { subscribe } from '~/composables/subscription'
import type { Connection } from '~/composables/useConnection'
import { usePushTimer, type PushTimer } from '~/composables/usePushTimer'

export type WindowSources = Pick<Connection, 'state' | 'client' | 'server'>

type Flag = 'nodesListVisible' | 'gameListVisible' | 'logVisible' | 'cidrVisible' | 'advanceVisible' | 'toolVisible' | 'serverVisible'

export function useMainWindows({ state, client, server }: WindowSources) {
  const { openChildWindow } = useChildWindows()
  const visible = reactive<Record<Flag, boolean>>({
    nodesListVisible: false, gameListVisible: false, logVisible: false, cidrVisible: false,
    advanceVisible: false, toolVisible: false, serverVisible: false,
  })
  // Each log window is sent the lines it has not had yet; a window just opened gets the whole log.
  const feeds = { log: new LogFeed(client.log), server: new LogFeed(server.log) }
  // Why the relay-server core ended, kept for its window's next push.
  let serverNotice: string | undefined
  const pushes: Record<'log' | 'cidr' | 'server', PushTimer> = {
    log: usePushTimer('log', PageEvent.Logs, () => feeds.log.take()),
    cidr: usePushTimer('cidr', PageEvent.Route, () => state.isStart),
    server: usePushTimer('server', PageEvent.ServerLogs, (): ServerLogsPayload => {
      const push: ServerLogsPayload = { log: feeds.server.take(), threadId: server.pid.value }
      const ended = serverNotice
      serverNotice = undefined
      return ended ? { ...push, ended } : push
    }),
  }
  // The relay-server window says why its core ended when it is open, else this page does.
  server.onEnded((text) => {
    if (visible.serverVisible) serverNotice = text
    else notify.error(text)
  })
  // A window that missed a push says where its lines stop.
  const offLogsSince = subscribe<LogsSincePayload>(PageEvent.LogsSince, (p) => {
    const feed = p && (p.label === 'log' || p.label === 'server') ? feeds[p.label] : undefined
    if (feed && Number.isInteger(p.from)) feed.rewind(p.from)
  })

  function opener(label: ChildLabel, flag: Flag, push?: PushTimer) {
    return () => openChildWindow(label, {}, () => {
      visible[flag] = true
      if (label === 'log' || label === 'server') feeds[label].rewind()
      push?.start()
    }, () => {
      push?.stop()
      visible[flag] = false
    }).catch(e => console.error(e))
  }

  const openNodesListWindow = opener('nodesList', 'nodesListVisible')
  const openGameListWindow = opener('gameList', 'gameListVisible')
  const openLogWindow = opener('log', 'logVisible', pushes.log)
  const openCidrWindow = opener('cidr', 'cidrVisible', pushes.cidr)
  const openAdvanceWindow = opener('advance', 'advanceVisible')
  const openToolWindow = opener('tool', 'toolVisible')
  const openServerWindow = opener('server', 'serverVisible', pushes.server)

  function openMemberWindow(isStart: boolean) {
    if (!isStart) {
      notify.warning('请先开始联机')
      return Promise.resolve()
    }
    const shown = (open: boolean) => () => { state.memberVisible = open }
    return openChildWindow('member', {}, shown(true), shown(false)).catch(e => console.error(e))
  }

  function openStorageListenerWindow() {
    return openChildWindow('storage-listener', {}, child => child.hide()).catch(e => console.error(e))
  }

  onScopeDispose(() => {
    Object.values(pushes).forEach(p => p.stop())
    offLogsSince()
  })

  return {
    visible,
    openNodesListWindow, openGameListWindow, openLogWindow, openCidrWindow, openAdvanceWindow,
    openToolWindow, openServerWindow, openMemberWindow, openStorageListenerWindow,
  }
}
