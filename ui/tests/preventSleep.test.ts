import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { vi } from 'vitest'
import { effectScope, type EffectScope } from 'vue'
import { usePreventSleep } from '~/composables/preventSleep'
import { fakeBridge } from './mountPage'

let scope: EffectScope
let startPreventSleep: () => void
let stopPreventSleep: () => Promise<boolean>
beforeEach(() => {
  vi.useFakeTimers()
  scope = effectScope()
  ;({ start: startPreventSleep, stop: stopPreventSleep } = scope.run(usePreventSleep)!)
})
afterEach(async () => {
  scope.stop()
  vi.useRealTimers()
  delete window.__ipc
})

describe('prevent-sleep timer', () => {
  it('a second start leaves one timer, first call 15 s after it', async () => {
    const ipc = fakeBridge({ prevent_sleep: true, allow_sleep: true })
    startPreventSleep()
    await vi.advanceTimersByTimeAsync(10_000)
    startPreventSleep()
    await vi.advanceTimersByTimeAsync(14_999)
    expect(ipc.argsOf('prevent_sleep')).toHaveLength(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(ipc.argsOf('prevent_sleep')).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(30_000)
    expect(ipc.argsOf('prevent_sleep')).toHaveLength(3)
    await expect(stopPreventSleep()).resolves.toBe(true)
    await vi.advanceTimersByTimeAsync(60_000)
    expect(ipc.argsOf('prevent_sleep')).toHaveLength(3)
  })

  it('ends with its scope', async () => {
    const ipc = fakeBridge({ prevent_sleep: true })
    startPreventSleep()
    scope.stop()
    await vi.advanceTimersByTimeAsync(60_000)
    expect(ipc.argsOf('prevent_sleep')).toHaveLength(0)
  })

  it('stop without a running timer still allows sleep', async () => {
    const ipc = fakeBridge({ allow_sleep: false })
    await expect(stopPreventSleep()).resolves.toBe(false)
    expect(ipc.names()).toEqual(['allow_sleep'])
  })
})
