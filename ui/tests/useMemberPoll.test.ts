import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { watch } from 'vue'
import { useMemberPoll } from '~/composables/useMemberPoll'
import { proxyTag } from '~/logic/members'
import type { FakeBridge } from './mountPage'
import { runComposable, stopComposables } from './scopedComposable'

const confirmDangerBox = vi.hoisted(() => vi.fn())
vi.mock('~/composables/confirm', () => ({ confirmDangerBox, confirmBox: vi.fn() }))

const MEMBERS = JSON.stringify([
  { id: '1', hostname: 'me', cost: 'Local', ipv4: '10.126.126.1' },
  { id: '2', hostname: 'friend', cost: 'p2p', ipv4: '10.126.126.2', lat_ms: 12.6 },
])
const CONNECTIONS = JSON.stringify([
  { route: { peer_id: 2 }, peer: { conns: [{ tunnel: { remote_addr: { url: 'udp://1.2.3.4:11010' } } }] } },
])
const PROXY = JSON.stringify([{ src: '10.126.126.1:50412', dst: '10.126.126.2:22', transport_type: 'kcp', state: 'Connected' }])

/** Answers each query from its queue; the last answer repeats. */
function answers(queues: Record<string, unknown[]>) {
  return Object.fromEntries(
    Object.entries(queues).map(([name, q]) => [name, () => (q.length > 1 ? q.shift() : q[0])]),
  )
}

let ipc: FakeBridge
let stopScope: () => void

function start(queues: Record<string, unknown[]>) {
  const run = runComposable('member', answers({
    get_members_by_cli: [MEMBERS],
    get_members_connections_cli: [CONNECTIONS],
    get_members_proxy: [PROXY],
    'window:close': [null],
    ...queues,
  }), useMemberPoll)
  ipc = run.ipc
  stopScope = () => run.scope.stop()
  const poll = run.result
  void poll.pollMembers()
  return poll
}

const count = (name: string) => ipc.names().filter(n => n === name).length

beforeEach(() => {
  vi.useFakeTimers()
  confirmDangerBox.mockReset()
})
afterEach(() => {
  stopComposables()
  vi.useRealTimers()
})

describe('useMemberPoll', () => {
  it('shows members with their connections and proxy tags, and polls a second after each poll', async () => {
    const { member } = start({})
    await flushPromises()
    expect(member.value.map(r => r.hostname)).toEqual(['me', 'friend'])
    expect(member.value[1].connections_addrs).toEqual(['udp://1.2.3.4:11010'])
    expect(proxyTag(member.value[1])?.text).toBe('kcp代理 ')
    expect(count('get_members_by_cli')).toBe(1)
    await vi.advanceTimersByTimeAsync(999)
    expect(count('get_members_by_cli')).toBe(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(count('get_members_by_cli')).toBe(2)
    expect(count('get_members_proxy')).toBe(2)
    stopScope()
    await vi.advanceTimersByTimeAsync(5000)
    expect(count('get_members_by_cli')).toBe(2)
  })

  it('waits for a slow member answer before the next poll is planned', async () => {
    let release: (v: string) => void = () => {}
    start({ get_members_by_cli: [new Promise<string>(r => (release = r)), MEMBERS] })
    await vi.advanceTimersByTimeAsync(3000)
    expect(count('get_members_by_cli')).toBe(1)
    release(MEMBERS)
    await flushPromises()
    await vi.advanceTimersByTimeAsync(1000)
    expect(count('get_members_by_cli')).toBe(2)
  })

  it.each([
    ['a refused member call empties the list and ends polling', { get_members_by_cli: [MEMBERS, new Error('refused')] }, 0, true],
    ['a connection answer that is no JSON shows members without addresses and polling goes on', { get_members_connections_cli: [CONNECTIONS, 'oops'] }, 2, false],
    ['the connections marker shows members without addresses and polling goes on',
      { get_members_connections_cli: [CONNECTIONS, '_LanvoraGameCliFailedToGetConnections_'] }, 2, false],
  ])('%s', async (_, queues, rows, ended) => {
    const { member } = start(queues)
    await flushPromises()
    await vi.advanceTimersByTimeAsync(1000)
    expect(member.value).toHaveLength(rows)
    await vi.advanceTimersByTimeAsync(1000)
    expect(count('get_members_by_cli')).toBe(ended ? 2 : 3)
  })

  it.each([
    ['the empty answer of a client that cannot start', ''],
    ['garbled output', 'panic: lost'],
    ['JSON that is no list', '{"id":1}'],
  ])('shows the waiting text while the member answer is %s, then the rows again', async (_, bad) => {
    const { member } = start({ get_members_by_cli: [MEMBERS, bad, bad, MEMBERS] })
    await flushPromises()
    expect(member.value).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(1000)
    expect(member.value).toEqual([])
    await vi.advanceTimersByTimeAsync(1000)
    expect(member.value).toEqual([])
    await vi.advanceTimersByTimeAsync(1000)
    expect(count('get_members_by_cli')).toBe(4)
    expect(member.value.map(r => r.hostname)).toEqual(['me', 'friend'])
    expect(proxyTag(member.value[1])?.text).toBe('kcp代理 ')
  })

  it('updates the rows once per poll with all three answers, keeping the rows that did not change', async () => {
    const changed = JSON.stringify([...JSON.parse(MEMBERS).slice(0, 1), { ...JSON.parse(MEMBERS)[1], lat_ms: 30 }])
    let releaseProxy: (v: string) => void = () => {}
    const { member } = start({
      get_members_by_cli: [MEMBERS, MEMBERS, changed],
      get_members_proxy: [new Promise<string>(r => (releaseProxy = r)), PROXY],
    })
    const updates: unknown[] = []
    watch(member, rows => updates.push(rows))
    await flushPromises()
    // The members and connections are in; the proxy answer is not: nothing is shown yet.
    expect(updates).toHaveLength(0)
    releaseProxy(PROXY)
    await flushPromises()
    expect(updates).toHaveLength(1)
    const [me, friend] = member.value
    expect(proxyTag(friend)?.text).toBe('kcp代理 ')
    await vi.advanceTimersByTimeAsync(1000)
    expect(updates).toHaveLength(1) // the same answers: the same list
    await vi.advanceTimersByTimeAsync(1000)
    expect(updates).toHaveLength(2)
    expect(member.value[0]).toBe(me)
    expect(member.value[1]).not.toBe(friend)
    expect(member.value[1].lat_ms).toBe(30)
  })

  it('drops the addresses when the connections marker comes', async () => {
    const { member } = start({ get_members_connections_cli: ['_LanvoraGameCliFailedToGetConnections_'] })
    await flushPromises()
    expect(member.value[1].connections_addrs).toBeUndefined()
  })

  it.each([
    ['the proxy marker', '_LanvoraGameCliFailedToGetProxy_'],
    ['a proxy answer that is no JSON', 'nope'],
    ['a refused proxy call', new Error('refused')],
  ])('shows no proxy tags after %s and goes on', async (_, proxyAnswer) => {
    const { member } = start({ get_members_proxy: [proxyAnswer] })
    await flushPromises()
    expect(member.value.map(proxyTag)).toEqual([null, null])
    await vi.advanceTimersByTimeAsync(1000)
    expect(count('get_members_by_cli')).toBe(2)
  })

  it('asks to retry when the client cannot reach the core, and polls again at once on "重试"', async () => {
    confirmDangerBox.mockResolvedValueOnce([null, 'confirm'])
    const { member } = start({ get_members_by_cli: ['_LanvoraGameCliFailedToConnect_', MEMBERS] })
    await flushPromises()
    expect(confirmDangerBox).toHaveBeenCalledWith('连接已断开,是否重新尝试?', '警告', { confirmText: '重试', cancelText: '关闭窗口' })
    expect(count('get_members_by_cli')).toBe(2)
    expect(member.value).toHaveLength(2)
  })

  it('closes the window on "关闭窗口" and plans no poll', async () => {
    confirmDangerBox.mockResolvedValueOnce(['cancel', undefined])
    const { member } = start({ get_members_by_cli: ['_LanvoraGameCliFailedToConnect_'] })
    await flushPromises()
    await vi.advanceTimersByTimeAsync(5000)
    expect(member.value).toEqual([])
    expect(count('get_members_by_cli')).toBe(1)
    expect(ipc.names()).toContain('window:close')
  })
})
