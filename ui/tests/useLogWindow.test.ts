import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { useLogWindow } from '~/composables/useLogWindow'
import type { LogPush } from '~/logic/coreLog'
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

type Window = ReturnType<typeof useLogWindow>

/** Starts the window with a scroll view of 100 px over 500 px of lines, scrolled to `top`. */
function startScrolled(top: number) {
  const w = start()
  const view = { scrollTop: top, clientHeight: 100, scrollHeight: 500 } as unknown as HTMLElement
  w.view.value = view
  return { w, view }
}

const push = (first: number, from: number, ...lines: string[]): LogPush => ({ first, from, lines })

async function send(p: LogPush) {
  ipc.emit('logs', p)
  await flushPromises()
}

const shown = (w: Window) => w.log.value.map(l => l.text)

afterEach(() => {
  stopComposables()
  copyText.mockReset()
})

describe('useLogWindow', () => {
  it('adds the pushed lines and follows the end', async () => {
    const { w, view } = startScrolled(400)
    await send(push(0, 0, 'a', '   ', 'b'))
    expect(w.log.value.map(l => [l.text, l.type])).toEqual([['a', 'info'], ['b', 'info']])
    expect(w.rows.value.map(r => [r.key, r.type])).toEqual([['0.0', 'primary'], ['2.0', 'info']])
    expect(view.scrollTop).toBe(500)
    await send(push(0, 3, 'c'))
    expect(shown(w)).toEqual(['a', 'b', 'c'])
  })

  it('takes a push without new lines as nothing', async () => {
    const { w, view } = startScrolled(400)
    await send(push(0, 0, 'a'))
    const lines = w.log.value
    view.scrollTop = 0
    await send(push(0, 1))
    expect(w.log.value).toBe(lines)
    expect(view.scrollTop).toBe(0)
  })

  it('asks the main window for the lines a lost push carried', async () => {
    const w = start()
    await send(push(0, 3, 'd'))
    expect(shown(w)).toEqual([])
    expect(ipc.argsOf('event:emit_to')).toEqual([{ target: 'main', event: 'logs_since', payload: { label: 'log', from: 0 } }])
    await send(push(0, 0, 'a', 'b', 'c', 'd'))
    expect(shown(w)).toEqual(['a', 'b', 'c', 'd'])
  })

  it.each([
    ['scrolled up', 200, false],
    ['at the very bottom', 400, true],
    ['within a pixel of it', 399.5, true],
  ])('follows new lines only at the bottom: %s', async (_, top, follows) => {
    const { w, view } = startScrolled(top)
    w.onScroll()
    expect(w.autoScrollToBottom.value).toBe(follows)
    await send(push(0, 0, 'x'))
    expect(view.scrollTop).toBe(follows ? 500 : top)
  })

  it('copies the hovered line whole and all lines held, blank ones included', async () => {
    const w = start()
    await send(push(0, 0, 'first', '', 'second'))
    w.hovered.value = { seq: 2, top: 0, left: 0 }
    w.copyHovered()
    w.copyAll()
    expect(copyText.mock.calls).toEqual([['second', '复制记录成功'], ['first\n\nsecond\n', '复制记录成功']])
  })
})
