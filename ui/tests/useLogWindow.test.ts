import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { useLogWindow } from '~/composables/useLogWindow'
import type { FakeBridge } from './mountPage'
import { runComposable, stopComposables } from './scopedComposable'

const copyText = vi.hoisted(() => vi.fn())
vi.mock('~/composables/clipboardText', () => ({ copyText }))

let ipc: FakeBridge

function start() {
  const run = runComposable('log', {}, useLogWindow)
  ipc = run.ipc
  return run.result
}

/** Starts the window with a scroll view of 100 px over 500 px of lines, scrolled to `top`. */
function startScrolled(top: number) {
  const w = start()
  const view = { scrollTop: top, clientHeight: 100, scrollHeight: 500, scrollTo: vi.fn() } as unknown as HTMLElement & { scrollTo: ReturnType<typeof vi.fn> }
  w.view.value = view
  return { w, view }
}

afterEach(() => {
  stopComposables()
  copyText.mockReset()
})

describe('useLogWindow', () => {
  it('rebuilds the lines from a changed push and follows the end', async () => {
    const { w, view } = startScrolled(400)
    ipc.emit('logs', 'a\n   \nb\n')
    await flushPromises()
    expect(w.log.value.map(l => [l.text, l.type])).toEqual([['a', 'primary'], ['b', 'info']])
    expect(view.scrollTo).toHaveBeenCalledWith({ top: 500, behavior: 'smooth' })
  })

  it('takes an unchanged push as nothing', async () => {
    const { w, view } = startScrolled(400)
    ipc.emit('logs', 'a\n')
    await flushPromises()
    const lines = w.log.value
    ipc.emit('logs', 'a\n')
    await flushPromises()
    expect(w.log.value).toBe(lines)
    expect(view.scrollTo).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['scrolled up', 200, false],
    ['at the very bottom', 400, true],
    ['within a pixel of it', 399.5, true],
  ])('follows new lines only at the bottom: %s', async (_, top, follows) => {
    const { w, view } = startScrolled(top)
    w.onScroll()
    expect(w.autoScrollToBottom.value).toBe(follows)
    ipc.emit('logs', 'x\n')
    await flushPromises()
    expect(view.scrollTo).toHaveBeenCalledTimes(follows ? 1 : 0)
  })

  it('copies a line and the whole pushed text', async () => {
    const w = start()
    ipc.emit('logs', 'first\n\nsecond\n')
    await flushPromises()
    w.copyLine('second')
    w.copyAll()
    expect(copyText.mock.calls).toEqual([['second', '复制记录成功'], ['first\n\nsecond\n', '复制记录成功']])
  })
})
