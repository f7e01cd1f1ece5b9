// The child windows the main page opens, their open flags, and the 650 ms pushes that keep the
// log, subnet-proxy and relay-server windows up to date.
import { reactive, onScopeDispose } from 'vue'
import type { ChildLabel } from '~/core/childWindows'
import { PageEvent, type ServerLogsPayload } from '~/platform/pageEvents'
import { openChildWindow } from '~/composables/childWindow'
import { notify } from '~/composables/message'
import { usePushTimer, type PushTimer } from '~/composables/usePushTimer'

export interface PushSources {
  log: () => string
  isStart: () => boolean
  serverLog: () => string
  serverThreadId: () => number | null
  memberVisible: (open: boolean) => void
}

type Flag = 'nodesListVisible' | 'gameListVisible' | 'logVisible' | 'cidrVisible' | 'advanceVisible' | 'toolVisible' | 'serverVisible'

export function useMainWindows(src: PushSources) {
  const visible = reactive<Record<Flag, boolean>>({
    nodesListVisible: false, gameListVisible: false, logVisible: false, cidrVisible: false,
    advanceVisible: false, toolVisible: false, serverVisible: false,
  })
  const pushes: Record<'log' | 'cidr' | 'server', PushTimer> = {
    log: usePushTimer('log', PageEvent.Logs, src.log),
    cidr: usePushTimer('cidr', PageEvent.Route, src.isStart),
    server: usePushTimer('server', PageEvent.ServerLogs, (): ServerLogsPayload => ({ log: src.serverLog(), threadId: src.serverThreadId() })),
  }

  function opener(label: ChildLabel, flag: Flag, push?: PushTimer) {
    return () => openChildWindow(label, {}, () => {
      visible[flag] = true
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
    return openChildWindow('member', {}, () => src.memberVisible(true), () => src.memberVisible(false)).catch(e => console.error(e))
  }

  function openStorageListenerWindow() {
    return openChildWindow('storage-listener', {}, child => child.hide()).catch(e => console.error(e))
  }

  onScopeDispose(() => Object.values(pushes).forEach(p => p.stop()))

  return {
    visible,
    openNodesListWindow, openGameListWindow, openLogWindow, openCidrWindow, openAdvanceWindow,
    openToolWindow, openServerWindow, openMemberWindow, openStorageListenerWindow,
  }
}
