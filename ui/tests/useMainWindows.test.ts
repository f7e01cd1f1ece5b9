import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, type EffectScope } from 'vue'
import { useMainWindows } from '~/composables/useMainWindows'
import { LogRing } from '~/core/coreLog'
import { fakeBridge, type FakeBridge } from './mountPage'

// A window opens at once; the close callback is kept to close it.
const closers = vi.hoisted(() => new Map<string, () => unknown>())
vi.mock('~/composables/childWindow', () => ({
  openChildWindow: async (label: string, _: unknown, opened?: () => unknown, closed?: () => unknown) => {
    if (closed) closers.set(label, closed)
    await opened?.()
  },
}))

let ipc: FakeBridge
let scope: EffectScope

function setup(serverNotice: () => string | undefined = () => undefined) {
  ipc = fakeBridge()
  const log = new LogRing()
  const serverLog = new LogRing()
  scope = effectScope()
  const windows = scope.run(() => useMainWindows({
    log, serverLog, isStart: () => true, serverThreadId: () => 7, serverNotice, memberVisible: () => {},
  }))!
  return { log, serverLog, windows }
}

const pushesTo = (target: string) => ipc.argsOf('event:emit_to').filter(a => a.target === target).map(a => a.payload)

beforeEach(() => { vi.useFakeTimers() })
afterEach(() => {
  scope.stop()
  vi.useRealTimers()
  closers.clear()
})

describe('useMainWindows log pushes', () => {
  it('sends an opened log window the whole log, then the new lines of each tick, and all again when reopened', async () => {
    const { log, windows } = setup()
    log.push('echo')
    log.push('a')
    await windows.openLogWindow()
    await vi.advanceTimersByTimeAsync(650)
    log.push('b')
    await vi.advanceTimersByTimeAsync(650)
    await vi.advanceTimersByTimeAsync(650)
    expect(pushesTo('log')).toEqual([
      { first: 0, from: 0, lines: ['echo', 'a'] },
      { first: 0, from: 2, lines: ['b'] },
      { first: 0, from: 3, lines: [] },
    ])
    await closers.get('log')!()
    await windows.openLogWindow()
    await vi.advanceTimersByTimeAsync(650)
    expect(pushesTo('log').at(-1)).toEqual({ first: 0, from: 0, lines: ['echo', 'a', 'b'] })
  })

  it('goes back to where a window says its lines stop', async () => {
    const { log, windows } = setup()
    for (const l of ['a', 'b', 'c']) log.push(l)
    await windows.openLogWindow()
    await vi.advanceTimersByTimeAsync(650)
    ipc.emit('logs_since', { label: 'log', from: 1 })
    ipc.emit('logs_since', { label: 'nodesList', from: 0 })
    await vi.advanceTimersByTimeAsync(650)
    expect(pushesTo('log').at(-1)).toEqual({ first: 0, from: 1, lines: ['b', 'c'] })
  })

  it('sends the relay-server window its log, the core id and, once, why the core ended', async () => {
    const notices = ['内核已退出: 退出码 1']
    const { serverLog, windows } = setup(() => notices.shift())
    serverLog.push('-l 11010')
    await windows.openServerWindow()
    await vi.advanceTimersByTimeAsync(1300)
    expect(pushesTo('server')).toEqual([
      { log: { first: 0, from: 0, lines: ['-l 11010'] }, threadId: 7, ended: '内核已退出: 退出码 1' },
      { log: { first: 0, from: 1, lines: [] }, threadId: 7 },
    ])
  })
})
