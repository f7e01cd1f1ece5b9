// The member window's polling: one poll at a time asks the command-line client for the members,
// their connections and the core's proxy entries, and updates the table once with all three. The
// next poll starts one second after a poll's answers were handled. An answer that is no JSON list
// (a client that could not start, a garbled output) shows the waiting text until a good one comes.
import { useTimeoutFn } from '@vueuse/core'
import { onScopeDispose, shallowRef } from 'vue'
import {
  CLI_FAILED_TO_CONNECT,
  CLI_FAILED_TO_GET_CONNECTIONS,
  CLI_FAILED_TO_GET_PROXY,
  parseObjectList,
  type JsonObject,
} from '~/logic/cliAnswers'
import { awaitTo } from '~/logic/helpers'
import { keepUnchanged, keyedRows, memberRows, withConnections, type MemberRow } from '~/logic/members'
import { getMembersByCli, getMembersConnectionsCli, getMembersProxy } from '~/platform/cliQueries'
import { getCurrentWindow } from '~/platform/window'
import { confirmDangerBox } from './confirm'

export const POLL_DELAY_MS = 1000

export function useMemberPoll() {
  /** The rows shown, each with its connection addresses and proxy pair. */
  const member = shallowRef<MemberRow[]>([])
  const proxy = shallowRef<JsonObject[]>([])

  let disposed = false
  onScopeDispose(() => { disposed = true })
  const nextPoll = useTimeoutFn(() => void pollMembers(), POLL_DELAY_MS, { immediate: false })

  /** The proxy entries, or none when the query fails, is refused or answers no JSON list. */
  async function loadProxyEntries(): Promise<JsonObject[]> {
    const [err, answer] = await awaitTo(getMembersProxy())
    if (err) console.error('get_members_proxy:', err)
    return (err || answer === CLI_FAILED_TO_GET_PROXY ? null : parseObjectList(String(answer))) ?? []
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

  /** The members with their connection addresses; without addresses when the connections are unknown. */
  function joinConnections(members: JsonObject[], connErr: unknown, connections: unknown): MemberRow[] {
    if (connErr) {
      console.error('get_members_connections_cli:', connErr)
      return members
    }
    if (connections === CLI_FAILED_TO_GET_CONNECTIONS) return members
    const entries = parseObjectList(String(connections))
    if (!entries) console.error('get_members_connections_cli: no JSON list:', String(connections).slice(0, 200))
    return entries ? withConnections(members, entries) : members
  }

  /** One poll. Polling ends on a refused member call or "关闭窗口". */
  async function pollMembers(): Promise<void> {
    // The proxy query runs beside the member and connection queries.
    const proxyEntries = loadProxyEntries()
    const [err, answer] = await awaitTo(getMembersByCli())
    if (disposed) return
    if (err) {
      console.error('get_members_by_cli:', err)
      member.value = []
      return
    }
    if (answer === CLI_FAILED_TO_CONNECT) {
      member.value = []
      nextPoll.stop()
      return askRetry()
    }
    const members = parseObjectList(String(answer))
    if (members) {
      const [connErr, connections] = await awaitTo(getMembersConnectionsCli())
      const entries = await proxyEntries
      if (disposed) return
      const rows = joinConnections(members, connErr, connections)
      // Both lists change in one go, so the table renders once per poll.
      proxy.value = entries
      member.value = keepUnchanged(member.value, keyedRows(memberRows(rows, entries)))
    } else {
      console.error('get_members_by_cli: no JSON list:', String(answer).slice(0, 200))
      member.value = []
    }
    nextPoll.start()
  }

  return { member, proxy, pollMembers, loadProxyEntries }
}
