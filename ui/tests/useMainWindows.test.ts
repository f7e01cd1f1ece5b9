import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, reactive, ref, type EffectScope } from 'vue'
import { notify } from '~/composables/message'
import { useMainWindows, type WindowSources } from '~/composables/useMainWindows'
import { LogRing } from '~/logic/coreLog'
import { fakeBridge, type FakeBridge } from './mountPage'

// A window opens at once; the close callback is kept to close it.
const closers = vi.hoisted(() => new Map<string, () => unknown>())
vi.mock('~/composables/childWindow', () => ({
  useChildWindows: () => ({
    openChildWindow: async (label: string, _: unknown, opened?: () => unknown, closed?: () => unknown) => {
      if (closed) closers.set(label, closed)
      await opened?.()
    },
  }),
}))

let ipc: FakeBridge
let scope: EffectScope

function setup() {
  ipc = fakeBridge()
  const ends: ((text: string) => void)[] = []
  const run = () => ({ log: new LogRing(), pid: ref<number | null>(7), onEnded: (fn: (text: string) => void) => { ends.push(fn) } })
  const client = run()
  const server = run()
  const state = reactive({ isStart: true, startLoading: false, isSuccessGetIp: false, memberVisible: false })
  scope = effectScope()
  const windows = scope.run(() => useMainWindows({ state, client, server } as unknown as WindowSources))!
  const serverEnded = (text: string) => ends.forEach(end => end(text))
  return { log: client.log, serverLog: server.log, windows, serverEnded }
}

const pushesTo = (target: string) => ipc.argsOf('event:emit_to').filter(a => a.target === target).map(a => a.payload)

beforeEach(() => { vi.useFakeTimers() })
afterEach(() => {
  vi.restoreAllMocks()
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
    const error = vi.spyOn(notify, 'error')
    const { serverLog, windows, serverEnded } = setup()
    serverLog.push('-l 11010')
    await windows.openServerWindow()
    serverEnded('内核已退出: 退出码 1')
    await vi.advanceTimersByTimeAsync(1300)
    expect(pushesTo('server')).toEqual([
      { log: { first: 0, from: 0, lines: ['-l 11010'] }, threadId: 7, ended: '内核已退出: 退出码 1' },
      { log: { first: 0, from: 1, lines: [] }, threadId: 7 },
    ])
    expect(error).not.toHaveBeenCalled()
  })

  it('says why the relay-server core ended on this page while its window is closed', async () => {
    const error = vi.spyOn(notify, 'error')
    const { windows, serverEnded } = setup()
    await windows.openServerWindow()
    await closers.get('server')!()
    serverEnded('内核已退出: ERROR address in use')
    await windows.openServerWindow()
    await vi.advanceTimersByTimeAsync(650)
    expect(error.mock.calls).toEqual([['内核已退出: ERROR address in use']])
    expect(pushesTo('server').at(-1)).not.toHaveProperty('ended')
  })
})
