import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { childPosition } from '~/core/childWindows'
import { openChildWindow, removeCloseHandlers } from '~/composables/childWindow'
import { NativeEvent } from '~/platform/event'
import { fakeBridge } from './mountPage'

// The native side as the opener sees it: which windows exist and whether they are visible.
function windows(open: Record<string, boolean> = {}, scale = 1.5, outer = { x: 100, y: 50 }) {
  const ipc = fakeBridge({
    'window:get_all_windows': () => ['main', ...Object.keys(open)],
    'window:is_visible': ({ label }: { label: string }) => open[label],
    'window:scale_factor': scale,
    'window:outer_position': outer,
    'webview:create_webview_window': ({ label }: { label: string }) => { open[label] = false },
    'window:show': ({ label }: { label: string }) => { open[label] = true },
    'window:hide': ({ label }: { label: string }) => { open[label] = false },
    'window:close': ({ label }: { label: string }) => { ipc.emit(NativeEvent.CloseRequested, { label }) },
    'window:destroy': ({ label }: { label: string }) => { delete open[label] },
  })
  return { ipc, open }
}

afterEach(() => {
  removeCloseHandlers()
  vi.restoreAllMocks()
  delete window.__ipc
})

describe('placement', () => {
  it.each([
    [1.5, { x: 100, y: 50 }, { x: 412, y: 50 / 1.5 }],
    [1.25, { x: 0, y: 0 }, { x: 345.6, y: 0 }],
    [1, { x: -20, y: 7 }, { x: 325, y: 7 }],
  ])('scale %s at %o', (scale, outer, expected) => {
    const p = childPosition(scale, outer)
    expect(p.x).toBeCloseTo(expected.x, 9)
    expect(p.y).toBeCloseTo(expected.y, 9)
  })
})

describe('openChildWindow', () => {
  it('creates the child right of the caller with the common, table and caller options', async () => {
    const { ipc, open } = windows()
    const opened = vi.fn()
    await openChildWindow('log', { title: '自定义' }, opened)
    const [created] = ipc.argsOf('webview:create_webview_window')
    expect(created).toEqual({
      label: 'log',
      options: {
        closable: true, resizable: false, decorations: true, maximizable: false, minimizable: false,
        parent: 'main', x: 412, y: 50 / 1.5, url: '#/log', title: '自定义', width: 600, height: 380,
      },
    })
    expect(open.log).toBe(true)
    expect(opened).toHaveBeenCalledTimes(1)
    expect(opened.mock.calls[0]!.map((w: { label: string }) => w.label)).toEqual(['log', 'main'])
  })

  it('keeps the table position of the hidden listener window over the computed one', async () => {
    const { ipc } = windows()
    await openChildWindow('storage-listener')
    expect(ipc.argsOf('webview:create_webview_window')[0].options).toMatchObject({ x: 9999, y: 9999, visible: false, transparent: true })
  })

  it('toggles: a second open closes the child, runs the closed callback once, and the window goes', async () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    const { ipc, open } = windows()
    const opened = vi.fn()
    const closed = vi.fn()
    await openChildWindow('log', {}, opened, closed)
    await openChildWindow('log', {}, opened, closed)
    await flushPromises()
    expect(opened).toHaveBeenCalledTimes(1)
    expect(closed).toHaveBeenCalledTimes(1)
    expect(open).not.toHaveProperty('log')
    expect(ipc.listeners(NativeEvent.CloseRequested)).toBe(0)
    expect(log).toHaveBeenCalledWith('close')
    // Opening again creates it afresh.
    await openChildWindow('log', {}, opened, closed)
    expect(ipc.argsOf('webview:create_webview_window')).toHaveLength(2)
  })

  it('shows a hidden child again with exactly one close handler', async () => {
    const { ipc } = windows()
    const hide = (child: { hide(): Promise<void> }) => child.hide()
    await openChildWindow('storage-listener', {}, hide)
    await openChildWindow('storage-listener', {}, hide)
    await openChildWindow('storage-listener', {}, hide)
    expect(ipc.argsOf('webview:create_webview_window')).toHaveLength(1)
    expect(ipc.argsOf('window:show')).toHaveLength(3)
    expect(ipc.argsOf('window:hide')).toHaveLength(3)
    expect(ipc.listeners(NativeEvent.CloseRequested)).toBe(1)
  })

  it('the close button of the child runs the closed callback once', async () => {
    vi.spyOn(console, 'log').mockImplementation(() => {})
    const { ipc } = windows()
    const closed = vi.fn()
    await openChildWindow('server', {}, undefined, closed)
    ipc.emit(NativeEvent.CloseRequested, { label: 'server' })
    ipc.emit(NativeEvent.CloseRequested, { label: 'server' })
    await flushPromises()
    expect(closed).toHaveBeenCalledTimes(1)
    expect(ipc.argsOf('window:destroy')).toEqual([{ label: 'server' }])
  })

  it('lets a failed window operation reach the caller', async () => {
    fakeBridge({ 'window:get_all_windows': () => new Error('window list failed') })
    await expect(openChildWindow('tool')).rejects.toBe('window list failed')
  })
})
