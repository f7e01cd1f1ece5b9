import { afterEach, describe, expect, it, vi } from 'vitest'
import { BRIDGE_MISSING, invoke, listen, type IpcEvent, type NativeBridge } from '~/platform/ipc'

// A stand-in for the bridge the launcher injects: commands answer from a table, events are
// delivered by `emit` the way the native side fans them out.
function fakeBridge(answers: Record<string, () => Promise<unknown>> = {}) {
  const handlers = new Map<string, Set<(e: IpcEvent<unknown>) => void>>()
  const bridge: NativeBridge = {
    invoke: vi.fn((name: string) => (answers[name] ?? (() => Promise.reject(`Command ${name} not found`)))()),
    listen: vi.fn((event, handler) => {
      if (!handlers.has(event)) handlers.set(event, new Set())
      handlers.get(event)!.add(handler)
      return () => handlers.get(event)!.delete(handler)
    }),
  }
  const emit = (event: string, payload: unknown) => handlers.get(event)?.forEach(h => h({ event, payload }))
  window.__ipc = bridge
  return { bridge, emit }
}

afterEach(() => {
  delete window.__ipc
})

describe('invoke', () => {
  it('forwards the name and the arguments and resolves with the answer', async () => {
    const { bridge } = fakeBridge({ get_exe_directory: () => Promise.resolve(['/opt/x/lanvora-game', '/opt/x']) })
    await expect(invoke<string[]>('get_exe_directory', { a: 1, b: [true] })).resolves.toEqual(['/opt/x/lanvora-game', '/opt/x'])
    expect(bridge.invoke).toHaveBeenCalledWith('get_exe_directory', { a: 1, b: [true] })
  })

  it('sends an empty object when no arguments are given', async () => {
    const { bridge } = fakeBridge({ allow_sleep: () => Promise.resolve(true) })
    await invoke('allow_sleep')
    expect(bridge.invoke).toHaveBeenCalledWith('allow_sleep', {})
  })

  it('rejects with the error text of the native side', async () => {
    fakeBridge()
    await expect(invoke('Get_Exe_Directory')).rejects.toBe('Command Get_Exe_Directory not found')
  })

  it('rejects with a clear text when the bridge is missing', async () => {
    await expect(invoke('get_exe_directory')).rejects.toBe(BRIDGE_MISSING)
  })
})

describe('listen', () => {
  it('delivers { event, payload } until unlistened, leaving other listeners in place', () => {
    const { emit } = fakeBridge()
    const first = vi.fn()
    const second = vi.fn()
    const unlistenFirst = listen<number>('thread_id', first)
    listen<number>('thread_id', second)

    emit('thread_id', 42)
    expect(first).toHaveBeenCalledWith({ event: 'thread_id', payload: 42 })

    unlistenFirst()
    emit('thread_id', 43)
    emit('other', 1)
    expect(first).toHaveBeenCalledTimes(1)
    expect(second.mock.calls.map(c => c[0])).toEqual([
      { event: 'thread_id', payload: 42 },
      { event: 'thread_id', payload: 43 },
    ])
  })

  it('throws a clear error when the bridge is missing', () => {
    expect(() => listen('thread_id', () => {})).toThrow(BRIDGE_MISSING)
  })
})
