import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope } from 'vue'
import { notify } from '~/composables/message'
import { useConnection } from '~/composables/useConnection'
import { usePushTimer } from '~/composables/usePushTimer'
import { MASK } from '~/logic/coreLog'
import { useMainStore } from '~/stores/main'
import { cleanupPage, fakeBridge, freshPinia, type AnswerTable } from './mountPage'

function setup(answers: AnswerTable = {}) {
  const ipc = fakeBridge({
    run_command: null,
    stop_command: null,
    'window:get_all_windows': ['main'],
    'shell:execute': { code: 0, signal: null, stdout: '', stderr: '' },
    ...answers,
  })
  freshPinia()
  const store = useMainStore()
  store.config.serverUrl = ['10.0.0.1:11010']
  const tips: (string | undefined)[] = []
  const icons: boolean[] = []
  const tray = {
    setTrayTooltip: vi.fn(async (extra?: string) => { tips.push(extra) }),
    setTrayIcon: vi.fn(async (connected: boolean) => { icons.push(connected) }),
  }
  const scope = effectScope()
  const conn = scope.run(() => useConnection({ tray, configStartArgs: async () => ['-c', '/p/lanvora/config/a.toml'] }))!
  conn.listenCorePid()
  return { ipc, store, tips, icons, conn, scope }
}

type Setup = ReturnType<typeof setup>

async function joined(s: Setup, pid = 4242) {
  await s.conn.startConnection()
  s.ipc.emit('thread-id', pid)
  const args = s.ipc.argsOf('run_command').at(-1).args as string[]
  s.ipc.emit('command-output', args.join(' '))
  return args
}

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
  cleanupPage()
})

describe('joining and leaving', () => {
  it('follows the core from the echo to the first peer connection', async () => {
    const s = setup()
    s.store.config.networkName = 'room'
    s.store.config.networkPassword = 'secret'
    await s.conn.startConnection()
    expect(s.tips).toEqual(['请求联机中...'])
    expect(s.conn.state.startLoading).toBe(true)
    const { args } = s.ipc.argsOf('run_command')[0]
    expect(args.slice(0, 5)).toEqual(['-d', '--network-name', 'room', '--network-secret', 'secret'])
    expect(s.ipc.argsOf('run_command')[0]).not.toHaveProperty('is_server')

    s.ipc.emit('thread-id', 77)
    s.ipc.emit('command-output', args.join(' '))
    expect(s.conn.state).toMatchObject({ isStart: true, startLoading: false, isSuccessGetIp: false })
    expect(s.conn.client.log.text()).toBe(`-d --network-name room --network-secret ${MASK} ${args.slice(5).join(' ')}\n`)

    s.ipc.emit('command-output', 'new peer connection added')
    s.ipc.emit('command-output', 'dhcp ip changed. old: None, new: Some(10.126.126.2/24)')
    s.ipc.emit('command-output', 'new peer connection added')
    expect(s.conn.state.isSuccessGetIp).toBe(true)
    expect(s.store.config.ipv4).toBe('10.126.126.2')
    expect(s.icons).toEqual([true])
    expect(s.tips).toEqual(['请求联机中...', 'IP: ', 'IP: 10.126.126.2'])

    await s.conn.startConnection()
    expect(s.ipc.argsOf('stop_command')).toContainEqual({ child_id: 77 })
    expect(s.conn.state).toMatchObject({ isStart: false, isSuccessGetIp: false })
    expect(s.store.config.ipv4).toBe('')
    expect(s.icons).toEqual([true, false])
    expect(s.tips.at(-1)).toBeUndefined()
  })

  it.each([
    [true, [['interface', 'ipv4', 'set', 'interface', 'lvgame', 'metric=', '1']]],
    [false, []],
  ])('sets the device metric through netsh when the option is %s', async (enabled, runs) => {
    const s = setup()
    s.store.config.enableNetCardMetric = enabled
    await joined(s)
    s.ipc.emit('command-output', 'tun device ready. dev: lvgame')
    await flushPromises()
    expect(s.ipc.argsOf('shell:execute').map(a => a.args)).toEqual(runs)
    if (enabled) expect(s.ipc.argsOf('shell:execute')[0]).toMatchObject({ program: 'netsh', encoding: 'gb2312' })
  })

  it('says why a metric it cannot use is not set, and runs nothing', async () => {
    const warning = vi.spyOn(notify, 'warning')
    const s = setup()
    Object.assign(s.store.config, { enableNetCardMetric: true, netCardMetricValue: 0 })
    await joined(s)
    s.ipc.emit('command-output', 'tun device ready. dev: lvgame')
    await flushPromises()
    expect(s.ipc.argsOf('shell:execute')).toEqual([])
    expect(warning).toHaveBeenCalledWith('未设置虚拟网卡跃点 (0): 跃点应为1-9999之间的数字')
  })

  it('an empty line sets isStart but keeps startLoading', async () => {
    const s = setup()
    await s.conn.startConnection()
    s.ipc.emit('command-output', '')
    expect(s.conn.state).toMatchObject({ isStart: true, startLoading: true })
    expect(s.conn.client.log.text()).toBe('\n')
  })

  it('a late line after leaving does not start the room again', async () => {
    let answerWindows!: (v: string[]) => void
    const s = setup({ 'window:get_all_windows': () => new Promise(r => { answerWindows = r }) })
    await joined(s)
    const leaving = s.conn.stopConnection()
    s.ipc.emit('command-output', 'new peer connection added')
    answerWindows(['main'])
    await leaving
    expect(s.conn.state).toMatchObject({ isStart: false, isSuccessGetIp: false })
    expect(s.icons).toEqual([false])
  })

  it('a second click while a join is under way starts no second core', async () => {
    const s = setup()
    const first = s.conn.startConnection()
    const second = s.conn.startConnection()
    await Promise.all([first, second])
    expect(s.ipc.argsOf('run_command')).toHaveLength(1)
  })

  it('builds nothing without a server: the base tooltip comes back and nothing runs', async () => {
    const s = setup()
    s.store.config.serverUrl = []
    await s.conn.startConnection()
    expect(s.ipc.names()).not.toContain('run_command')
    expect(s.ipc.argsOf('stop_command')).toEqual([{ child_id: 0 }])
    expect(s.tips).toEqual(['请求联机中...', undefined])
  })

  it('starts from the chosen configuration file when that start is on, warning for 5 seconds', async () => {
    const warning = vi.spyOn(notify, 'warning')
    const s = setup()
    s.store.configStartEnable = true
    await s.conn.startConnection()
    expect(s.ipc.argsOf('run_command')[0].args).toEqual(['-c', '/p/lanvora/config/a.toml'])
    expect(warning).toHaveBeenCalledWith('使用配置文件中.', 5000)
  })

  it('destroys a visible member window when leaving and keeps a hidden one', async () => {
    const s = setup({ 'window:get_all_windows': ['main', 'member'], 'window:is_visible': true, 'window:destroy': null })
    await joined(s)
    s.conn.state.memberVisible = true
    await s.conn.stopConnection()
    expect(s.ipc.argsOf('window:destroy')).toEqual([{ label: 'member' }])
    expect(s.conn.state.memberVisible).toBe(false)
  })

  it('reconnects: says so for 2.2 seconds, leaves, then joins again 2 seconds later with an emptied log', async () => {
    vi.useFakeTimers()
    const info = vi.spyOn(notify, 'info')
    const s = setup()
    await joined(s, 5)
    await s.conn.reconnectConnection()
    expect(info).toHaveBeenCalledWith('正在重新联机...', 2200)
    expect(s.ipc.argsOf('stop_command')).toContainEqual({ child_id: 5 })
    expect(s.ipc.argsOf('run_command')).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1999)
    expect(s.ipc.argsOf('run_command')).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(s.ipc.argsOf('run_command')).toHaveLength(2)
    expect(s.conn.client.log.size).toBe(0)
  })

  it('removes the output listener when its scope ends', async () => {
    const s = setup()
    await joined(s)
    s.scope.stop()
    await flushPromises()
    expect(s.ipc.listeners('command-output')).toBe(0)
  })
})

describe('a core that ends by itself', () => {
  const exit = (pid: number, code: number | null, signal: number | null = null) => ({ pid, code, signal })

  async function ended(s: Setup, event: string, payload: unknown) {
    s.ipc.emit(event, payload)
    await flushPromises()
  }

  it.each([
    ['its exit code and last error line', ['ERROR: bad peer url', 'retrying', 'Connection failed: refused', 'bye'], exit(4242, 1),
      '内核已退出 (退出码 1)，最后的错误输出: Connection failed: refused'],
    ['its exit code without an error line', ['plain'], exit(4242, 3), '内核已退出 (退出码 3)'],
    // A kill after an old error line: the signal is the cause, the line only what came before.
    ['the signal that killed it', ['connection failed to 1.2.3.4', 'peer added'], exit(4242, null, 9),
      '内核已退出 (信号 9 SIGKILL)，最后的错误输出: connection failed to 1.2.3.4'],
    ['a signal without a common name', [], exit(4242, null, 10), '内核已退出 (信号 10)'],
    ['exit code 0', ['plain'], exit(4242, 0), '内核已退出 (退出码 0)'],
  ])('goes back to idle and says why: %s', async (_, lines, payload, message) => {
    const error = vi.spyOn(notify, 'error')
    const s = setup()
    s.store.config.dhcp = true
    await joined(s, 4242)
    for (const l of ['new peer connection added', 'dhcp ip changed. old: None, new: Some(10.126.126.2/24)', ...lines]) s.ipc.emit('command-output', l)
    await ended(s, 'command-exit', payload)
    expect(s.conn.state).toMatchObject({ isStart: false, startLoading: false, isSuccessGetIp: false })
    expect(s.icons.at(-1)).toBe(false)
    expect(s.tips.at(-1)).toBeUndefined()
    expect(s.store.config.ipv4).toBe('')
    expect(error.mock.calls).toEqual([[message]])
    // The process is gone: nothing is stopped by its id, and its listeners are removed.
    expect(s.ipc.argsOf('stop_command')).not.toContainEqual({ child_id: 4242 })
    expect([s.ipc.listeners('command-output'), s.ipc.listeners('command-exit')]).toEqual([0, 0])
  })

  it('names the error of a start that failed before any id', async () => {
    const error = vi.spyOn(notify, 'error')
    const s = setup()
    await s.conn.startConnection()
    await ended(s, 'command-exit', { pid: 0, code: null, signal: null, error: 'No such file or directory (os error 2)' })
    expect(s.conn.state.startLoading).toBe(false)
    expect(error).toHaveBeenCalledWith('内核已退出: No such file or directory (os error 2)')
  })

  it('ignores the end of an earlier run and the end of a core the user stopped', async () => {
    const error = vi.spyOn(notify, 'error')
    const s = setup()
    await joined(s, 10)
    await ended(s, 'command-exit', exit(9, 0))
    await ended(s, 'command-exit', { pid: 0, code: null, signal: null, error: 'x' })
    expect(s.conn.state.isStart).toBe(true)
    await s.conn.stopConnection()
    await ended(s, 'command-exit', exit(10, null, 15))
    expect(error).not.toHaveBeenCalled()
  })

  it('keeps a short password out of the lines it does not stand in', async () => {
    const s = setup()
    s.store.config.networkPassword = 'e'
    const args = await joined(s)
    s.ipc.emit('command-output', 'new peer connection added')
    expect(s.conn.client.log.linesFrom(0)).toEqual([args.join(' ').replace('--network-secret e', `--network-secret ${MASK}`), 'new peer connection added'])
  })

  it('the relay server counts as stopped and says why, for its own run only', async () => {
    const s = setup()
    s.conn.listenServerPid()
    const reasons: string[] = []
    s.scope.run(() => s.conn.server.onEnded(text => reasons.push(text)))
    await s.conn.startStopServer(['-l', '11010'])
    s.ipc.emit('server-thread-id', 31)
    s.ipc.emit('server-command-output', '-l 11010')
    s.ipc.emit('server-command-output', 'ERROR address in use')
    await ended(s, 'server-command-exit', exit(30, 0))
    expect(s.conn.server.pid.value).toBe(31)
    await ended(s, 'server-command-exit', exit(31, 1))
    expect(s.conn.server.pid.value).toBeNull()
    expect(reasons).toEqual(['内核已退出 (退出码 1)，最后的错误输出: ERROR address in use'])
  })
})

describe('relay server', () => {
  it('a request without a known id starts it; one after its id stops it and keeps the log', async () => {
    const s = setup()
    s.conn.listenServerPid()
    s.conn.listenStartStopServer()
    await flushPromises()
    s.ipc.emit('startStopServer', { args: ['-l', '11010', '--network-secret', 'pw'] })
    await flushPromises()
    expect(s.ipc.argsOf('run_command')).toEqual([{ args: ['-l', '11010', '--network-secret', 'pw'], is_server: true }])
    s.ipc.emit('server-command-output', '-l 11010 --network-secret pw')
    s.ipc.emit('server-command-output', null)
    expect(s.conn.server.log.text()).toBe(`-l 11010 --network-secret ${MASK}\n\n`)
    s.ipc.emit('server-thread-id', 0)
    expect(s.conn.server.pid.value).toBeNull()
    s.ipc.emit('server-thread-id', 99)
    expect(s.conn.server.pid.value).toBe(99)

    s.ipc.emit('startStopServer', { args: [] })
    await flushPromises()
    expect(s.ipc.argsOf('stop_command').at(-1)).toEqual({ child_id: 99 })
    expect(s.ipc.argsOf('run_command')).toHaveLength(1)
    expect(s.conn.server.pid.value).toBeNull()
    expect(s.conn.server.log.size).toBe(2)
    s.ipc.emit('server-command-output', 'late')
    expect(s.conn.server.log.text()).not.toContain('late')
  })
})

describe('usePushTimer', () => {
  beforeEach(() => { vi.useFakeTimers() })

  it('pushes every 650 ms from the start, restarts cleanly and stops with its scope', async () => {
    const ipc = fakeBridge()
    let n = 0
    const scope = effectScope()
    const push = scope.run(() => usePushTimer('log', 'logs', () => `v${++n}`))!
    const pushes = () => ipc.argsOf('event:emit_to')
    push.start()
    await vi.advanceTimersByTimeAsync(649)
    expect(pushes()).toEqual([])
    await vi.advanceTimersByTimeAsync(1)
    expect(pushes()).toEqual([{ target: 'log', event: 'logs', payload: 'v1' }])
    push.start()
    await vi.advanceTimersByTimeAsync(1300)
    expect(pushes()).toHaveLength(3)
    push.stop()
    await vi.advanceTimersByTimeAsync(1300)
    expect(pushes()).toHaveLength(3)
    push.start()
    scope.stop()
    await vi.advanceTimersByTimeAsync(1300)
    expect(pushes()).toHaveLength(3)
  })
})

describe("the core's network permission", () => {
  const COMMAND = "sudo setcap cap_net_admin+ep '/opt/My Games/lanvora/lanvora-core'"
  const missing = (reason: string) => ({ state: 'missing', reason, detail: '', command: COMMAND })

  const box = (why: string) => ({
    message: `内核缺少网络权限 (CAP_NET_ADMIN)，无法创建虚拟网卡: ${why}。\n\n请以管理员身份执行下面的命令，然后重新联机:\n${COMMAND}`,
    title: '内核缺少网络权限',
    kind: 'warning',
  })

  it.each([
    ['present', { state: 'present', reason: '', detail: '', command: '' }, [], []],
    ['no core installed', { state: 'absent', reason: '', detail: '', command: '' }, [], []],
    ['granted by the administrator', { state: 'granted', reason: '', detail: '', command: '' }, ['已为内核授予网络权限'], []],
    ['refused', missing('refused'), [], [box('管理员授权被拒绝或取消')]],
    ['without pkexec', missing('no-pkexec'), [], [box('系统中没有 pkexec，无法请求管理员授权')]],
    ['without setcap', missing('no-setcap'), [], [box('系统中没有 setcap，无法设置权限')]],
    ['the check failing', new Error('Command ensure_core_permission not found'), [], []],
  ])('is checked before a join and before the relay server starts, which go on: %s', async (_, answer, notices, boxes) => {
    const shown: string[] = []
    vi.spyOn(notify, 'success').mockImplementation((text) => { shown.push(text) })
    vi.spyOn(console, 'error').mockImplementation(() => {})
    // The box stays open: nothing waits for it.
    const s = setup({ ensure_core_permission: answer, 'dialog:message': () => new Promise(() => {}) })
    await s.conn.startConnection()
    await s.conn.startStopServer(['-l', '11010'])
    expect(s.ipc.names().filter(n => n === 'ensure_core_permission' || n === 'run_command'))
      .toEqual(['ensure_core_permission', 'run_command', 'ensure_core_permission', 'run_command'])
    expect(shown).toEqual([...notices, ...notices])
    expect(s.ipc.argsOf('dialog:message')).toEqual([...boxes, ...boxes])
  })

  it.each([
    ['cannot create its device: the permission is missing, and how to give it', 'ERROR: failed to create tun device: Operation not permitted (os error 1)',
      `内核已退出 (退出码 1)，最后的错误输出: ERROR: failed to create tun device: Operation not permitted (os error 1)。内核缺少网络权限，请执行: ${COMMAND}`],
    ['ends for another reason: no such hint', 'ERROR: bad peer url', '内核已退出 (退出码 1)，最后的错误输出: ERROR: bad peer url'],
  ])('a core that %s', async (_, line, message) => {
    const error = vi.spyOn(notify, 'error').mockImplementation(() => {})
    const s = setup({ ensure_core_permission: missing('asked-before') })
    await joined(s, 4242)
    error.mockClear()
    s.ipc.emit('command-output', line)
    s.ipc.emit('command-exit', { pid: 4242, code: 1, signal: null })
    await flushPromises()
    expect(error.mock.calls).toEqual([[message]])
  })
})
