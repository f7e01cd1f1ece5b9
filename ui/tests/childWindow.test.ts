import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, type EffectScope } from 'vue'
import { childPosition, fitInArea } from '~/logic/childWindows'
import { useChildWindows } from '~/composables/childWindow'
import { NativeEvent } from '~/platform/event'
import { fakeBridge } from './mountPage'

// A screen of `width` x `height` physical pixels at the origin, usable but for a panel at its foot.
const screen = (width: number, height: number, scale = 1, panel = 0) => ({
  name: 'screen', scaleFactor: scale, position: { x: 0, y: 0 }, size: { width, height },
  workArea: { position: { x: 0, y: 0 }, size: { width, height: height - panel } },
})

// The native side as the opener sees it: which windows exist and whether they are visible.
function windows(
  open: Record<string, boolean> = {}, scale = 1.5, outer = { x: 100, y: 50 }, monitor: unknown = screen(8000, 8000, scale),
  childSizes: Record<string, { width: number, height: number }> = {},
) {
  const ipc = fakeBridge({
    'window:get_all_windows': () => ['main', ...Object.keys(open)],
    'window:is_visible': ({ label }: { label: string }) => open[label],
    'window:scale_factor': scale,
    'window:outer_position': outer,
    'window:current_monitor': monitor,
    // The caller (no label): a title bar of 30 logical pixels. A child: the size it asked for.
    'window:outer_size': { width: 340 * scale, height: 560 * scale },
    'window:inner_size': ({ label }: { label?: string }) =>
      (label ? childSizes[label] : undefined) ?? { width: (label ? 1 : 340) * scale, height: (label ? 1 : 530) * scale },
    'window:set_position': null,
    'webview:create_webview_window': ({ label }: { label: string }) => { open[label] = false },
    'window:show': ({ label }: { label: string }) => { open[label] = true },
    'window:hide': ({ label }: { label: string }) => { open[label] = false },
    'window:close': ({ label }: { label: string }) => { ipc.emit(NativeEvent.CloseRequested, { label }) },
    'window:destroy': ({ label }: { label: string }) => { delete open[label] },
  })
  return { ipc, open }
}

let scope: EffectScope
let openChildWindow: ReturnType<typeof useChildWindows>['openChildWindow']
beforeEach(() => {
  scope = effectScope()
  ;({ openChildWindow } = scope.run(useChildWindows)!)
})
afterEach(() => {
  scope.stop()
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

describe('fitting a child on the screen', () => {
  const area = { x: 0, y: 0, width: 1280, height: 800 }
  it.each([
    ['fits where it is wanted', { x: 345, y: 100 }, { width: 600, height: 380 }, area, { x: 345, y: 100 }],
    ['moves left to the right edge', { x: 815, y: 100 }, { width: 1000, height: 600 }, area, { x: 280, y: 100 }],
    ['moves up to the bottom edge', { x: 345, y: 500 }, { width: 600, height: 400 }, area, { x: 345, y: 400 }],
    ['wider than the screen: starts at its left edge', { x: 815, y: 0 }, { width: 1400, height: 600 }, area, { x: 0, y: 0 }],
    ['taller than the screen: starts at its top edge', { x: 0, y: 300 }, { width: 600, height: 900 }, area, { x: 0, y: 0 }],
    ['wanted left of the screen: moved onto it', { x: -50, y: -20 }, { width: 600, height: 380 }, area, { x: 0, y: 0 }],
    ['a second screen to the right, below a panel', { x: 2400, y: 10 }, { width: 1000, height: 600 }, { x: 1280, y: 32, width: 1920, height: 1048 }, { x: 2200, y: 32 }],
  ])('%s', (_, wanted, size, within, expected) => {
    expect(fitInArea(wanted, size, within)).toEqual(expected)
  })
})

describe('openChildWindow', () => {
  it.each([
    ['scale 1', 1, { x: 470, y: 200 }],
    ['scale 2', 2, { x: 940, y: 400 }],
  ])('places the node list inside a 1280 x 800 screen with a panel at %s', async (_, scale, outer) => {
    const { ipc } = windows({}, scale, outer, screen(1280 * scale, 800 * scale, scale, 40 * scale))
    await openChildWindow('nodesList')
    const { options } = ipc.argsOf('webview:create_webview_window')[0]
    // 1000 x 600 and a title bar of 30: its right edge on the screen's, its bottom on the panel.
    expect({ x: options.x, y: options.y }).toEqual({ x: 280, y: 800 - 40 - 630 })
    expect(ipc.argsOf('window:set_position')).toEqual([])
  })

  it('moves a child that came back larger than asked (its size from last time) onto the screen', async () => {
    const { ipc } = windows({}, 1, { x: 470, y: 100 }, screen(1280, 800), { nodesList: { width: 1200, height: 700 } })
    await openChildWindow('nodesList')
    expect(ipc.argsOf('webview:create_webview_window')[0].options).toMatchObject({ x: 280, y: 100 })
    expect(ipc.argsOf('window:set_position')).toEqual([{ label: 'nodesList', position: { x: 80, y: 70, kind: 'logical' } }])
  })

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

  it('shows a hidden child again with exactly one close handler, removed with the page', async () => {
    const { ipc } = windows()
    const hide = (child: { hide(): Promise<void> }) => child.hide()
    await openChildWindow('storage-listener', {}, hide)
    await openChildWindow('storage-listener', {}, hide)
    await openChildWindow('storage-listener', {}, hide)
    expect(ipc.argsOf('webview:create_webview_window')).toHaveLength(1)
    expect(ipc.argsOf('window:show')).toHaveLength(3)
    expect(ipc.argsOf('window:hide')).toHaveLength(3)
    expect(ipc.listeners(NativeEvent.CloseRequested)).toBe(1)
    scope.stop()
    await flushPromises()
    expect(ipc.listeners(NativeEvent.CloseRequested)).toBe(0)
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
