import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ROUTE_RETRY_MS, useCidrWindow } from '~/composables/useCidrWindow'
import { useMainStore } from '~/stores/main'
import type { FakeBridge } from './mountPage'
import { runComposable, stopComposables } from './scopedComposable'

vi.mock('~/composables/storeSync', () => ({ listenStoreChanges: vi.fn() }))

const MARKER = '_LanvoraGameCliFailedToConnect_'
const ROUTES = JSON.stringify([{ hostname: 'peer', ipv4: '10.126.126.2', proxy_cidrs: ['192.168.1.0/24'] }])

let ipc: FakeBridge
let stopScope: () => void

function start(routeAnswers: unknown[], cidrEnable = true) {
  const q = [...routeAnswers]
  const run = runComposable('cidr', { get_route_by_cli: () => (q.length > 1 ? q.shift() : q[0]) }, () => {
    useMainStore().cidrEnable = cidrEnable
    return useCidrWindow()
  })
  ipc = run.ipc
  stopScope = () => run.scope.stop()
  return run.result
}

const push = async (started: boolean) => {
  ipc.emit('route', started)
  await flushPromises()
}
const queries = () => ipc.names().filter(n => n === 'get_route_by_cli').length

beforeEach(() => vi.useFakeTimers())
afterEach(() => {
  stopComposables()
  vi.useRealTimers()
})

describe('useCidrWindow', () => {
  it('unlocks the switch and empties the table while the core is not started', async () => {
    const w = start([ROUTES])
    expect(w.isSwitchEnable.value).toBe(false) // until the first push
    await push(false)
    expect([w.isSwitchEnable.value, w.route.value, queries()]).toEqual([true, [], 0])
  })

  it('locks the switch and shows the routes once started with the proxy on', async () => {
    const w = start([ROUTES])
    await push(true)
    expect(w.isSwitchEnable.value).toBe(false)
    expect(w.route.value.map(r => r.hostname)).toEqual(['peer'])
  })

  it('asks nothing when the proxy is off', async () => {
    const w = start([ROUTES], false)
    await push(true)
    expect([w.route.value, queries()]).toEqual([[], 0])
  })

  it.each([
    ['the empty answer', ''],
    ['an answer that is no JSON', '{oops'],
    ['a refused call', new Error('refused')],
  ])('keeps the rows on %s', async (_, answer) => {
    const w = start([ROUTES, answer])
    await push(true)
    await push(true)
    expect(queries()).toBe(2)
    expect(w.route.value).toHaveLength(1)
    expect(w.isRunning.value).toBe(false)
  })

  it('repeats the query on the marker one push interval apart, one query at a time', async () => {
    const w = start([MARKER, MARKER, ROUTES])
    ipc.emit('route', true)
    await flushPromises()
    expect(queries()).toBe(1)
    expect(w.isRunning.value).toBe(true)
    await push(true) // a push while the repetition runs starts no second query
    expect(queries()).toBe(1)
    await vi.advanceTimersByTimeAsync(ROUTE_RETRY_MS - 1)
    expect(queries()).toBe(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(queries()).toBe(2)
    await vi.advanceTimersByTimeAsync(ROUTE_RETRY_MS)
    expect(queries()).toBe(3)
    expect(w.route.value).toHaveLength(1)
    expect(w.isRunning.value).toBe(false)
  })

  it('ends the repetition with the window', async () => {
    start([MARKER])
    await push(true)
    stopScope()
    await vi.advanceTimersByTimeAsync(ROUTE_RETRY_MS * 5)
    expect(queries()).toBe(1)
  })
})
