import { afterEach, describe, expect, it, vi } from 'vitest'
import type { IpcEvent, NativeBridge } from '~/platform/ipc'
import { emitTo, listen, NativeEvent, once } from '~/platform/event'
import { getCurrentWindow, getAllWindows, Size, Window } from '~/platform/window'
import { WebviewWindow } from '~/platform/webviewWindow'
import { Menu, Separator } from '~/platform/menu'
import { TrayIcon } from '~/platform/tray'
import { open } from '~/platform/dialog'

// A bridge that records every call, answers from `answer` and delivers events as the native side
// fans them out to this page.
function bridge(answer: (name: string, args: any) => unknown = () => null, label = 'main') {
  const handlers = new Map<string, Set<(e: IpcEvent<unknown>) => void>>()
  const calls: [string, any][] = []
  const ipc: NativeBridge = {
    invoke: vi.fn(async (name: string, args: any) => {
      calls.push([name, args])
      const v = answer(name, args)
      if (v instanceof Error) throw v.message
      return v
    }),
    listen: vi.fn((event, handler) => {
      if (!handlers.has(event)) handlers.set(event, new Set())
      handlers.get(event)!.add(handler)
      return () => handlers.get(event)!.delete(handler)
    }),
  }
  window.__ipc = ipc
  Object.defineProperty(window, '__ipcWindow', { value: { label }, configurable: true })
  const emit = (event: string, payload: unknown) => handlers.get(event)?.forEach((h) => h({ event, payload }))
  const listeners = (event: string) => handlers.get(event)?.size ?? 0
  const names = () => calls.map((c) => c[0])
  return { calls, emit, listeners, names }
}

const flush = () => new Promise((r) => setTimeout(r, 0))

afterEach(() => {
  delete window.__ipc
  delete (window as any).__ipcWindow
})

describe('events', () => {
  it('listen tells the native side, delivers with the listener id and unlistens once', async () => {
    const b = bridge((name) => (name === 'event:listen' ? 7 : null))
    const seen: unknown[] = []
    const off = await listen<number>('logs', (e) => seen.push(e), { target: 'log' })
    b.emit('logs', 1)
    off()
    off()
    b.emit('logs', 2)
    expect(seen).toEqual([{ event: 'logs', id: 7, payload: 1 }])
    expect(b.calls).toEqual([
      ['event:listen', { event: 'logs', target: 'log' }],
      ['event:unlisten', { event: 'logs', target: 'log', eventId: 7 }],
    ])
  })

  it('a refused listen leaves no handler behind', async () => {
    const b = bridge(() => new Error('Command event:listen not allowed by ACL'))
    await expect(listen('logs', () => {})).rejects.toBe('Command event:listen not allowed by ACL')
    expect(b.listeners('logs')).toBe(0)
  })

  it('once runs for the first event only', async () => {
    const b = bridge(() => 1)
    const h = vi.fn()
    await once('route', h)
    b.emit('route', 'a')
    b.emit('route', 'b')
    expect(h).toHaveBeenCalledTimes(1)
    expect(b.listeners('route')).toBe(0)
  })

  it('emitTo names the target window', async () => {
    const b = bridge()
    await emitTo('server', 'server_logs', { log: '' })
    expect(b.calls).toEqual([['event:emit_to', { target: 'server', event: 'server_logs', payload: { log: '' } }]])
  })
})

describe('close requests', () => {
  it('without preventDefault the window is destroyed after the handler', async () => {
    const b = bridge(() => 1)
    const order: string[] = []
    const child = new Window('log')
    await child.onCloseRequested(async () => {
      await flush()
      order.push('handler')
    })
    expect(b.calls[0]).toEqual(['event:listen', { event: NativeEvent.CloseRequested, target: 'log' }])
    b.emit(NativeEvent.CloseRequested, { label: 'server' }) // another window's close: not ours
    b.emit(NativeEvent.CloseRequested, { label: 'log' })
    await vi.waitFor(() => expect(b.names()).toContain('window:destroy'))
    expect(order).toEqual(['handler'])
    expect(b.calls.filter((c) => c[0] === 'window:destroy')).toEqual([['window:destroy', { label: 'log' }]])
  })

  it('preventDefault keeps the window; the own window is addressed without a label', async () => {
    const b = bridge(() => 1, 'main')
    const hidden = vi.fn()
    const main = getCurrentWindow()
    expect(main.label).toBe('main')
    await main.onCloseRequested((e) => {
      e.preventDefault()
      main.hide().then(hidden)
    })
    expect(b.calls[0]).toEqual(['event:listen', { event: NativeEvent.CloseRequested }])
    b.emit(NativeEvent.CloseRequested, { label: 'main' })
    await vi.waitFor(() => expect(hidden).toHaveBeenCalled())
    expect(b.names()).not.toContain('window:destroy')
    expect(b.calls.at(-1)).toEqual(['window:hide', {}])
  })
})

describe('windows', () => {
  it('sizes carry their kind and windows are listed by label', async () => {
    const b = bridge((name) => (name === 'window:get_all_windows' ? ['main', 'log'] : null), 'main')
    await new Window('main').setSize(new Size(510, 458, 'physical'))
    expect(b.calls[0]).toEqual(['window:set_size', { label: 'main', size: { width: 510, height: 458, kind: 'physical' } }])
    expect((await getAllWindows()).map((w) => w.label)).toEqual(['main', 'log'])
    expect(await WebviewWindow.getByLabel('member')).toBeNull()
    expect((await WebviewWindow.getByLabel('log'))?.label).toBe('log')
    expect(b.names()).not.toContain('webview:create_webview_window') // looking up creates nothing
  })

  it('a new web-view window sends its label, options and parent label', async () => {
    const b = bridge()
    const w = new WebviewWindow('storage-listener', {
      url: '#/storage-listener', parent: getCurrentWindow(), width: 0, height: 0, x: 9999, y: 9999,
      transparent: true, hiddenTitle: true, alwaysOnBottom: true, visible: false,
    })
    await w.created
    expect(b.calls).toEqual([['webview:create_webview_window', {
      label: 'storage-listener',
      options: { url: '#/storage-listener', parent: 'main', width: 0, height: 0, x: 9999, y: 9999,
        transparent: true, hiddenTitle: true, alwaysOnBottom: true, visible: false },
    }]])
  })
})

describe('tray and menu', () => {
  it('the tray menu keeps actions in the page and runs them on the native click', async () => {
    const b = bridge((name) => (name === 'menu:new' ? 12 : null))
    const quit = vi.fn()
    const show = vi.fn()
    const menu = await Menu.new({
      id: 'main',
      items: [{ id: 'show', text: '显示 / 隐藏', action: show }, Separator, { id: 'quit', text: '退出', action: quit }],
    })
    expect(menu.rid).toBe(12)
    expect(b.calls[0]).toEqual(['menu:new', {
      id: 'main', items: [{ id: 'show', text: '显示 / 隐藏' }, { item: 'Separator' }, { id: 'quit', text: '退出' }],
    }])
    b.emit(NativeEvent.MenuEvent, 'quit')
    expect(quit).toHaveBeenCalledWith('quit')
    expect(show).not.toHaveBeenCalled()
  })

  it('takes the icon over by id and follows only its own clicks', async () => {
    const b = bridge((name, args) => (name === 'tray:get_by_id' ? (args.id === 'main' ? 3 : null) : null))
    expect(await TrayIcon.getById('other')).toBeNull()
    const tray = (await TrayIcon.getById('main'))!
    const clicks = vi.fn()
    tray.onEvent(clicks)
    b.emit(NativeEvent.TrayEvent, { type: 'Click', id: 'second', rid: 4, button: 'Left', buttonState: 'Up' })
    b.emit(NativeEvent.TrayEvent, { type: 'Click', id: 'main', rid: 3, button: 'Left', buttonState: 'Up' })
    expect(clicks).toHaveBeenCalledTimes(1)
    await tray.setShowMenuOnLeftClick(false)
    await tray.setTooltip('LanvoraGame\n1.5.2')
    expect(b.calls.slice(-2)).toEqual([
      ['tray:set_show_menu_on_left_click', { rid: 3, onLeft: false }],
      ['tray:set_tooltip', { rid: 3, tooltip: 'LanvoraGame\n1.5.2' }],
    ])
  })
})

it('dialog open sends its filters as given', async () => {
  const b = bridge(() => '/home/u/cover.png')
  expect(await open({ filters: [{ name: 'cover', extensions: ['png', 'jpg', 'jpeg'] }] })).toBe('/home/u/cover.png')
  expect(b.calls).toEqual([['dialog:open', { filters: [{ name: 'cover', extensions: ['png', 'jpg', 'jpeg'] }] }]])
})
