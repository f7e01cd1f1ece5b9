import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import IndexPage from '~/pages/index.vue'
import { FILE_SERVERS_KEY } from '~/composables/storeSync'
import { cleanupPage, mountPage, type AnswerTable, type MountOptions } from './mountPage'
import { notices } from './notices'

function cliMatches(taskAutoStart: boolean) {
  return { args: { 'task-auto-start': { value: taskAutoStart, occurrences: taskAutoStart ? 1 : 0 } }, subcommand: null }
}

// What a fresh launcher with an installed core answers at start.
function startAnswers(extra: AnswerTable = {}): AnswerTable {
  return {
    'tray:get_by_id': 7,
    'tray:set_tooltip': null,
    'tray:set_show_menu_on_left_click': null,
    'tray:set_menu': null,
    'tray:set_icon': null,
    'tray:host_available': true,
    'menu:new': 8,
    'fs:exists': ({ path }: { path: string }) => path !== 'lanvora/config.json',
    'fs:mkdir': null,
    'fs:read_dir': [],
    autostart_is_enabled: false,
    spawn_autostart: null,
    get_core_version: 'lanvora-core 2.4.5',
    'cli:cli_matches': cliMatches(false),
    'window:show': null,
    'window:set_focus': null,
    'window:hide': null,
    'window:close': null,
    'window:destroy': null,
    'window:is_visible': false,
    'window:scale_factor': 1,
    'window:set_size': null,
    'window:outer_position': { x: 0, y: 0 },
    'window:current_monitor': null,
    'window:get_all_windows': ['main'],
    'webview:create_webview_window': null,
    'path:resolve_directory': '/p',
    'path:join': ({ paths }: { paths: string[] }) => paths.join('/'),
    fetch_lanvora_list: [],
    fetch_game_releases: ['', ''],
    stop_command: null,
    run_command: null,
    allow_sleep: true,
    ...extra,
  }
}

// The whole page with Element Plus mounts slowly on a loaded machine.
vi.setConfig({ testTimeout: 30_000 })

async function mountMain(extra: AnswerTable = {}, options: MountOptions = {}) {
  const page = await mountPage(IndexPage, { answers: startAnswers(extra), ...options })
  await flushPromises()
  await flushPromises()
  return page
}

afterEach(() => {
  cleanupPage()
  vi.restoreAllMocks()
})

describe('main page start-up', () => {
  it('takes the tray over, reads the core, registers the listeners and opens the storage listener last', async () => {
    const { ipc } = await mountMain()
    const names = ipc.names()
    const order = ['tray:get_by_id', 'autostart_is_enabled', 'get_core_version', 'cli:cli_matches', 'webview:create_webview_window']
    expect(order.map(n => names.indexOf(n))).toEqual([...order.map(n => names.indexOf(n))].sort((a, b) => a - b))
    expect(ipc.argsOf('tray:set_tooltip')[0]).toEqual({ rid: 7, tooltip: 'LanvoraGame\n1.5.2' })
    expect(ipc.argsOf('tray:set_show_menu_on_left_click')[0]).toEqual({ rid: 7, onLeft: false })
    const menu = ipc.argsOf('menu:new')[0]
    expect(menu.id).toBe('main')
    expect(menu.items.map((i: { id?: string, item?: string }) => i.id ?? i.item))
      .toEqual(['show', 'exchangeConnection', 'reconnect', 'theme', 'Separator', 'publicPeers', 'Separator', 'quit'])
    const listened = ipc.argsOf('event:listen').map(a => a.event)
    expect(listened.filter(e => ['thread-id', 'server-thread-id', 'startStopServer'].includes(e)))
      .toEqual(['thread-id', 'server-thread-id', 'startStopServer'])
    expect(ipc.argsOf('webview:create_webview_window').at(-1)).toMatchObject({ label: 'storage-listener' })
  })

  it.each([
    ['started normally', false, 1, { width: 340, height: 305 }, true, true],
    ['started by the autostart task', true, 1, { width: 340, height: 305 }, false, true],
    ['started by the autostart task without a tray host', true, 1, { width: 340, height: 305 }, true, false],
    ['on a screen of scale 1.5', false, 1.5, { width: 510, height: 458 }, true, true],
  ])('%s: sized to the scale, shown unless autostarted', async (_, auto, scale, size, shown, host) => {
    const { ipc } = await mountMain({
      'cli:cli_matches': cliMatches(auto), 'window:scale_factor': scale, 'tray:host_available': host,
    })
    expect(ipc.argsOf('window:set_size')[0]).toEqual({ size: { ...size, kind: 'physical' } })
    expect(ipc.calls.some(([n, a]) => n === 'window:show' && !a.label)).toBe(shown)
  })

  it('merges lanvora/config.json and goes on after a file that is not JSON', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const file = (text: string) => ({ 'fs:exists': () => true, 'fs:read_text_file': text })
    const good = await mountMain(file('{"networkName":"from file","serverUrl":"A,B","hostname":3}'))
    expect(good.store.config.networkName).toBe('from file')
    expect(good.store.config.hostname).toBe('')
    expect(good.store.config.serverUrl).toEqual(['A'])
    // Kept for the writers of the other windows.
    expect(JSON.parse(window.localStorage.getItem(FILE_SERVERS_KEY)!)).toEqual(['A', 'B'])
    cleanupPage()
    const bad = await mountMain(file('{not json'))
    expect(bad.store.config.networkName).toBe('')
    expect(document.body.textContent).toContain('config.json格式或编码错误')
    expect(bad.ipc.names()).toContain('webview:create_webview_window')
    expect(error).toHaveBeenCalled()
  })

  it('refreshes an enabled autostart entry and keeps its state', async () => {
    const { ipc, store } = await mountMain({ autostart_is_enabled: true })
    expect(ipc.argsOf('spawn_autostart')).toEqual([{ enabled: false }, { enabled: true }])
    expect(store.config.autoStart).toBe(true)
  })

  it.each([
    ['no core installed', '', false],
    ['a core installed', 'lanvora-core 2.4.5', true],
  ])('joining and the relay server at start with %s', async (_, version, started) => {
    const { ipc } = await mountMain({ get_core_version: version }, {
      state: { config: { connectAfterStart: true }, serverConfig: { autoStart: true } },
    })
    const runs = ipc.argsOf('run_command')
    expect(runs.some(r => r.is_server === true)).toBe(started)
    expect(runs.some(r => r.is_server === undefined)).toBe(started)
  })
})

describe('quitting and closing', () => {
  it('"退出" stops both cores, allows sleep and closes the window', async () => {
    // The menu module follows clicks on the bridge it first saw: a fresh module graph for a fresh bridge.
    vi.resetModules()
    const fresh = await import('./mountPage')
    const { ipc } = await fresh.mountPage((await import('~/pages/index.vue')).default, { answers: startAnswers() })
    await flushPromises()
    ipc.emit('thread-id', 11)
    ipc.emit('server-thread-id', 22)
    ipc.emit('lanvora://menu-event', 'quit')
    await flushPromises()
    const tail = ipc.names().filter(n => ['stop_command', 'allow_sleep', 'window:close'].includes(n)).slice(-4)
    expect(tail).toEqual(['stop_command', 'stop_command', 'allow_sleep', 'window:close'])
    expect(ipc.argsOf('stop_command').slice(-2)).toEqual([{ child_id: 11 }, { child_id: 22 }])
    fresh.cleanupPage()
  })

  it.each([
    ['with a tray icon and a tray host the window hides', 7, true, true],
    ['without a tray host closing quits', 7, false, false],
    ['when the tray host cannot be asked closing quits', 7, new Error('no answer'), false],
    ['without a tray icon closing quits', null, true, false],
  ])('%s', async (_, trayId, host, hides) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { ipc } = await mountMain({ 'tray:get_by_id': trayId, 'tray:host_available': host })
    const before = ipc.calls.length
    ipc.emit('lanvora://close-requested', { label: 'main' })
    await flushPromises()
    const after = ipc.names().slice(before)
    expect(after.includes('window:hide')).toBe(hides)
    for (const c of hides ? [] : ['window:destroy', 'allow_sleep']) expect(after).toContain(c)
  })
})

describe('main form', () => {
  // The tip sits on a wrapper of the start button (stubbed tooltips keep their props as attributes).
  const startTip = (wrapper: Awaited<ReturnType<typeof mountMain>>['wrapper']) =>
    wrapper.findAll('el-tooltip-stub').find(t => t.find('.index-start').exists())!

  it('without a core: the version button instead of the version, the start button disabled with a tip', async () => {
    const { wrapper } = await mountMain({ get_core_version: '' })
    expect(wrapper.text()).toContain('获取内核版本')
    expect(wrapper.find('.index-start button').attributes('disabled')).toBeDefined()
    expect(startTip(wrapper).attributes('content')).toContain('“内核管理”')
    expect(startTip(wrapper).attributes('disabled')).toBe('false')
  })

  it('with a core the start button carries no tip', async () => {
    const { wrapper } = await mountMain()
    expect(startTip(wrapper).attributes('disabled')).toBe('true')
  })

  it('shows the state and the version of an installed core', async () => {
    const { wrapper } = await mountMain()
    expect(wrapper.find('.index-state').text()).toBe('未联机')
    expect(wrapper.find('.index-core-version').text()).toBe('2.4.5')
    expect(wrapper.find('.index-start').text()).toContain('启动联机')
  })
})

describe('failures while the window is in the tray', () => {
  const FAILED = '无法打开 https://project.example.invalid/lanvora-game: 没有可以打开它的程序'

  it.each([
    ['hidden in the tray: the tray says it too', false, [{ rid: 7, title: 'LanvoraGame', message: FAILED }]],
    ['shown: only the window says it', true, []],
  ])('%s', async (_, visible, trayMessages) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { wrapper, ipc } = await mountMain({
      'window:is_visible': visible,
      'tray:show_message': true,
      'shell:open': new Error('xdg-open exited with code 3'),
    })
    await wrapper.find('.index-project').trigger('click')
    await flushPromises()
    expect(notices()).toEqual([FAILED])
    expect(ipc.argsOf('tray:show_message')).toEqual(trayMessages)
  })
})
