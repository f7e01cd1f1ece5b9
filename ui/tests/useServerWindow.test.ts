import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { notify } from '~/composables/message'
import { useServerWindow } from '~/composables/useServerWindow'
import { useMainStore } from '~/stores/main'
import type { FakeBridge } from './mountPage'
import { runComposable, stopComposables } from './scopedComposable'

vi.mock('~/composables/storeSync', () => ({ listenStoreChanges: vi.fn() }))

let ipc: FakeBridge

function start() {
  const run = runComposable('server', {}, useServerWindow)
  ipc = run.ipc
  return run.result
}

/** The first push of a window: the whole log. */
const logPush = (...lines: string[]) => ({ first: 0, from: 0, lines })

afterEach(() => {
  stopComposables()
  vi.restoreAllMocks()
})

describe('useServerWindow', () => {
  it('waits for the first push with the button loading', () => {
    const w = start()
    expect([w.loading.value, w.isStart.value, w.log.value]).toEqual([true, false, ''])
  })

  it.each([
    ['a process id', { log: logPush('echo', 'line'), threadId: 4242 }, true, 'echo\nline\n'],
    ['no process id yet', { log: logPush('echo'), threadId: null }, false, 'echo\n'],
    ['the id 0', { log: logPush('x'), threadId: 0 }, false, 'x\n'],
    ['no log', { threadId: 7 }, true, ''],
    ['a log in the old form', { log: 'echo\n', threadId: 7 }, true, ''],
    ['no payload', undefined, false, ''],
  ])('takes a push with %s', async (_, payload, running, log) => {
    const w = start()
    ipc.emit('server_logs', payload)
    expect([w.isStart.value, w.log.value, w.loading.value]).toEqual([running, log, false])
  })

  it('adds the new lines of each push, empties with a new run, and says once why the core ended', async () => {
    const error = vi.spyOn(notify, 'error')
    const w = start()
    ipc.emit('server_logs', { log: logPush('echo', 'a'), threadId: 5 })
    ipc.emit('server_logs', { log: { first: 0, from: 2, lines: ['ERROR bind'] }, threadId: null, ended: '内核已退出: ERROR bind' })
    expect(w.log.value).toBe('echo\na\nERROR bind\n')
    expect(error.mock.calls).toEqual([['内核已退出: ERROR bind']])
    ipc.emit('server_logs', { log: { first: 3, from: 3, lines: [] }, threadId: null })
    expect(w.log.value).toBe('')
    expect(error).toHaveBeenCalledTimes(1)
  })

  it('sends the relay-server list to the main window and loads until the next push', async () => {
    const w = start()
    ipc.emit('server_logs', { log: logPush(), threadId: null })
    const store = useMainStore()
    store.serverConfig.port = ''
    await w.startStopServer()
    expect(store.serverConfig.port).toBe('11010')
    const [sent] = ipc.argsOf('event:emit_to')
    expect(sent.target).toBe('main')
    expect(sent.event).toBe('startStopServer')
    expect(sent.payload.args).toContain('11010')
    expect(w.loading.value).toBe(true)
    ipc.emit('server_logs', { log: logPush('started'), threadId: 99 })
    expect([w.loading.value, w.isStart.value]).toEqual([false, true])
  })

  it('opens the private-mode dialog when off and clears the mode at once when on', async () => {
    const w = start()
    const store = useMainStore()
    store.serverConfig.privateNetworkName = 'mine'
    w.onPrivateModeClick()
    expect([w.privateDialogVisible.value, store.serverConfig.privateMode]).toEqual([true, false])
    w.enablePrivateMode()
    expect([w.privateDialogVisible.value, store.serverConfig.privateMode]).toEqual([false, true])
    w.onPrivateModeClick()
    expect([w.privateDialogVisible.value, store.serverConfig.privateMode]).toEqual([false, false])
    expect(store.serverConfig.privateNetworkName).toBe('mine')
    await flushPromises()
  })
})
