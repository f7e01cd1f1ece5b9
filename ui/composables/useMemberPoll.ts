// The member window's polling: one poll at a time asks the command-line client for the members
// and their connections; the proxy query of a poll runs beside the next one. The next poll starts
// one second after a poll's member and connection answers were handled.
import { onScopeDispose, shallowRef } from 'vue'
import {
  CLI_FAILED_TO_CONNECT,
  CLI_FAILED_TO_GET_CONNECTIONS,
  CLI_FAILED_TO_GET_PROXY,
  parseObjectList,
  type JsonObject,
} from '~/core/cliAnswers'
import { awaitTo } from '~/core/helpers'
import { memberRows, withConnections, type MemberRow } from '~/core/members'
import { getMembersByCli, getMembersConnectionsCli, getMembersProxy } from '~/platform/cliQueries'
import { getCurrentWindow } from '~/platform/window'
import { confirmDangerBox } from './confirm'

export const POLL_DELAY_MS = 1000

export function useMemberPoll() {
  /** The rows shown, each with its connection addresses and proxy pair. */
  const member = shallowRef<MemberRow[]>([])
  const proxy = shallowRef<JsonObject[]>([])

  let timer: ReturnType<typeof setTimeout> | undefined
  let disposed = false
  let proxyRun = 0
  let proxyShown = 0

  const cancelTimer = () => {
    clearTimeout(timer)
    timer = undefined
  }
  onScopeDispose(() => {
    disposed = true
    cancelTimer()
  })

  function showMembers(rows: MemberRow[]) {
    member.value = memberRows(rows, proxy.value)
  }

  async function loadProxyEntries() {
    const run = ++proxyRun
    const [err, answer] = await awaitTo(getMembersProxy())
    // An answer older than one already shown is dropped.
    if (disposed || run < proxyShown) return
    proxyShown = run
    if (err) console.error('get_members_proxy:', err)
    const entries = err || answer === CLI_FAILED_TO_GET_PROXY ? null : parseObjectList(String(answer))
    proxy.value = entries ?? []
    showMembers(member.value)
  }

  async function askRetry() {
    const [cancelled] = await confirmDangerBox('连接已断开,是否重新尝试?', '警告', {
      confirmText: '重试',
      cancelText: '关闭窗口',
    })
    if (disposed) return
    if (!cancelled) await pollMembers()
    else await getCurrentWindow().close()
  }

  /** One poll. Polling ends on a failed call, an answer that is no JSON list, or "关闭窗口". */
  async function pollMembers(): Promise<void> {
    const [err, answer] = await awaitTo(getMembersByCli())
    if (disposed) return
    if (err) {
      console.error('get_members_by_cli:', err)
      member.value = []
      return
    }
    if (answer === CLI_FAILED_TO_CONNECT) {
      member.value = []
      cancelTimer()
      return askRetry()
    }
    const [connErr, connections] = await awaitTo(getMembersConnectionsCli())
    if (disposed) return
    if (connErr) console.error('get_members_connections_cli:', connErr)
    const members = parseObjectList(String(answer))
    if (!members) return
    if (connections === CLI_FAILED_TO_GET_CONNECTIONS) {
      showMembers(members)
    } else {
      const entries = connErr ? null : parseObjectList(String(connections))
      if (!entries) return
      showMembers(withConnections(members, entries))
    }
    void loadProxyEntries()
    cancelTimer()
    timer = setTimeout(() => void pollMembers(), POLL_DELAY_MS)
  }

  return { member, proxy, pollMembers, loadProxyEntries }
}
