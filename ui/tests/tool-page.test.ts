import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import ToolPage from '~/pages/tool.vue'
import { notices } from './notices'
import { cleanupPage, mountPage, type AnswerTable } from './mountPage'

// Mounting the first page of a file loads Element Plus, which takes long on a busy machine.
vi.setConfig({ testTimeout: 30000 })

vi.mock('~/composables/storeSync', () => ({ listenStoreChanges: vi.fn() }))

const GUID = '{4D36E972-E325-11CE-BFC1-08002BE10318}'
const ok = (stdout = '', stderr = '') => ({ code: 0, signal: null, stdout, stderr })
const INTERFACES = [
  '',
  'Idx     Met         MTU          状态                名称',
  '---  ----------  ----------  ------------  ---------------------------',
  '  1          75       65536  connected     lo',
  '  3         100        1500  connected     enp0s3',
  '',
].join('\n')
const firewall = (domain: string, dedicated: string, pub: string) =>
  ['域配置文件 设置:', '-------', `状态    ${domain}`, '', '专用配置文件 设置:', '-------', `状态    ${dedicated}`, '', '公用配置文件 设置:', '-------', `状态    ${pub}`, '确定。', ''].join('\n')

type Exec = { program: string; args: string[]; encoding?: string }

async function mountWith(execute: (e: Exec) => unknown, over: AnswerTable = {}, state = {}) {
  return mountPage(ToolPage, {
    label: 'tool',
    stubs: { ElTable: false, ElTableColumn: false },
    state,
    answers: {
      get_network_adapter_guids: [[GUID, 'lvgame']],
      'fs:exists': false,
      'shell:execute': execute,
      ...over,
    },
  })
}

const button = (w: Awaited<ReturnType<typeof mountWith>>['wrapper'], text: string) => w.findAll('button').find(b => b.text() === text)!
const tags = () => [...document.querySelectorAll('#pane-firewall .el-tag')].map(t => t.textContent?.trim())
const openFirewallTab = async () => {
  document.querySelector<HTMLElement>('#tab-firewall')!.click()
  await flushPromises()
}

afterEach(() => {
  cleanupPage()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('ForceBindIP', () => {
  const WINDOWS = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36'
  const spawned = [{ program: 'ForceBindIP', args: ['10.126.126.2', 'C:\\Games\\game.exe'] }]
  it.each([
    ['Windows, the program missing', WINDOWS, false, null, ['forcebindIP文件不存在'], []],
    ['Windows, the program present', WINDOWS, true, null, [], spawned],
    ['Windows, the program failing to start', WINDOWS, true, 'No such file or directory (os error 2)', ['forcebindIP启动发生未知错误'], spawned],
    ['Linux, whatever lies in lanvora/tool/', 'Mozilla/5.0 (X11; Linux x86_64)', true, null, ['forcebindIP文件不存在'], []],
  ])('starts through the 32-bit program on %s', async (_, agent, there, failure, shown, runs) => {
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(agent)
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { wrapper, ipc } = await mountWith(() => ok(), {
      'fs:exists': ({ path }: { path: string }) => there && path === 'lanvora/tool/ForceBindIP.exe',
      'shell:spawn': () => (failure ? new Error(failure) : { pid: 42 }),
    }, { forceBindIpBit: '32', delayInjectDll: false, forceBindInput: '10.126.126.2', forceBindFile: 'C:/Games/game.exe' })
    await button(wrapper, '启动').trigger('click')
    await flushPromises()
    expect(notices()).toEqual(shown)
    expect(ipc.argsOf('shell:spawn')).toEqual(runs)
  })

  it.each([
    ['an adapter no longer listed is cleared', '{11111111-1111-1111-1111-111111111111}', ''],
    ['a listed adapter stays', GUID, GUID],
    ['a typed address stays', '10.126.126.2', '10.126.126.2'],
  ])('%s when the adapters are refreshed', async (_, before, after) => {
    const { store } = await mountWith(() => ok(), {}, { forceBindInput: before })
    expect(store.forceBindInput).toBe(after)
  })

  it('labels every adapter, by its name where it has no description, and shows the chosen one', async () => {
    const adapters = [['lo', ''], ['ifb0', ' '], ['eth0', 'virtio_net'], [GUID, 'lvgame']]
    const { wrapper } = await mountPage(ToolPage, {
      label: 'tool',
      // The selection's dropdown drawn in place, options included.
      stubs: { ElTooltip: { template: '<div><slot /><slot name="content" /></div>' } },
      state: { forceBindInput: 'ifb0' },
      answers: { get_network_adapter_guids: adapters, 'fs:exists': false },
    })
    const options = [...document.querySelectorAll('.el-select-dropdown__item')].map(o => o.textContent?.trim())
    expect(options).toEqual(['lo', 'ifb0', 'virtio_net', 'lvgame'])
    expect(wrapper.find('.el-select__placeholder').text()).toBe('ifb0')
  })
})

describe('interface metrics', () => {
  it.each([
    ['set', ok(), ['设置成功']],
    ['refused by the kernel', { code: 1, signal: null, stdout: '', stderr: 'Operation not permitted\n' }, ['设置失败Operation not permitted']],
  ])('lists the interfaces and reports a metric %s', async (_, setAnswer, shown) => {
    const { wrapper, ipc } = await mountWith(e => (e.args[2] === 'set' ? setAnswer : ok(INTERFACES)))
    await button(wrapper, '查询网卡信息').trigger('click')
    await flushPromises()
    const rows = [...document.querySelectorAll<HTMLElement>('#pane-netcard .el-table__body tr')]
    expect(rows.map(r => r.textContent)).toEqual(['lo75', 'enp0s3100'])

    rows[1].click()
    await flushPromises()
    const metric = wrapper.find<HTMLInputElement>('input[placeholder="请输入跃点"]')
    expect(metric.element.value).toBe('100')
    await metric.setValue('5')
    await button(wrapper, '保存').trigger('click')
    await flushPromises()
    expect(ipc.argsOf('shell:execute').map(e => e.args)).toEqual([
      ['interface', 'ipv4', 'show', 'interface'],
      ['interface', 'ipv4', 'set', 'interface', 'enp0s3', 'metric=', '5'],
      ['interface', 'ipv4', 'show', 'interface'],
    ])
    expect(ipc.argsOf('shell:execute')[0]).toMatchObject({ program: 'netsh', encoding: 'utf-8' })
    expect(notices()).toEqual(shown)
  })

  it.each(['', 'abc', '99999', '0', '-1', '1.5'])('refuses the metric %j with a message and runs nothing', async (typed) => {
    const { wrapper, ipc } = await mountWith(() => ok(INTERFACES))
    await button(wrapper, '查询网卡信息').trigger('click')
    await flushPromises()
    document.querySelector<HTMLElement>('#pane-netcard .el-table__body tr')!.click()
    await flushPromises()
    await wrapper.find('input[placeholder="请输入跃点"]').setValue(typed)
    await button(wrapper, '保存').trigger('click')
    await flushPromises()
    expect(ipc.argsOf('shell:execute')).toHaveLength(1)
    expect(notices()).toEqual(['跃点应为1-9999之间的数字'])
  })
})

describe('firewall', () => {
  it('reads the state when its tab is chosen', async () => {
    const { ipc } = await mountWith(() => ok(firewall('启用', '启用', '关闭')))
    expect(ipc.argsOf('shell:execute')).toEqual([])
    await openFirewallTab()
    expect(ipc.argsOf('shell:execute')).toEqual([{ program: 'netsh', args: ['advfirewall', 'show', 'allprofiles', 'state'], encoding: 'utf-8' }])
    expect(tags()).toEqual(['已开启', '已关闭', '已开启'])
  })

  it.each([
    ['switched off', () => ok('确定。\n'), ['关闭成功'], ['已关闭', '已关闭', '已关闭']],
    ['refused authorisation', () => ({ code: 126, signal: null, stdout: '', stderr: 'Error executing command as another user: Not authorized\n' }), ['关闭失败Error executing command as another user: Not authorized'], ['已开启', '已开启', '已开启']],
    ['a program that cannot run', () => new Error('No such file or directory (os error 2)'), ['关闭失败No such file or directory (os error 2)'], ['已开启', '已开启', '已开启']],
  ])('reports a switch-off that %s', async (_, off, shown, after) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    let on = true
    const { wrapper } = await mountWith(e => {
      if (e.args[1] === 'set') {
        const r = off()
        if (!(r instanceof Error) && r.code === 0) on = false
        return r
      }
      return ok(on ? firewall('启用', '启用', '启用') : firewall('关闭', '关闭', '关闭'))
    })
    await openFirewallTab()
    await button(wrapper, '一键关闭防火墙').trigger('click')
    await flushPromises()
    expect(notices()).toEqual(shown)
    expect(tags()).toEqual(after)
  })
})

describe('ping', () => {
  const reply = (n: number) => `PING 10.126.126.2 (10.126.126.2) 56(84) bytes of data.\n64 bytes from 10.126.126.2: icmp_seq=1 ttl=64 time=0.0${n} ms\n\n`

  it('pings the room address three times, a second apart', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout'] })
    let n = 0
    const { wrapper, ipc } = await mountWith(e => ok(e.program === 'ping' ? reply(++n) : firewall('启用', '启用', '启用')), {}, { config: { ipv4: '10.126.126.2' } })
    await openFirewallTab()
    const count = wrapper.find('#pane-firewall .el-input-number input')
    await count.setValue('3')
    await count.trigger('blur')
    await button(wrapper, 'Ping一下').trigger('click')
    await flushPromises()
    expect(ipc.argsOf('shell:execute').filter(e => e.program === 'ping')).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(1000)
    expect(ipc.argsOf('shell:execute').filter(e => e.program === 'ping')).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(1000)
    const pings = ipc.argsOf('shell:execute').filter(e => e.program === 'ping')
    expect(pings.map(e => e.args)).toEqual(Array(3).fill(['-n', '1', '10.126.126.2']))
    expect(wrapper.find<HTMLTextAreaElement>('textarea').element.value.split('\n')).toEqual([
      '1 - 64 bytes from 10.126.126.2: icmp_seq=1 ttl=64 time=0.01 ms',
      '2 - 64 bytes from 10.126.126.2: icmp_seq=1 ttl=64 time=0.02 ms',
      '3 - 64 bytes from 10.126.126.2: icmp_seq=1 ttl=64 time=0.03 ms',
      '完毕',
    ])
  })

  it('asks for an address first', async () => {
    const { wrapper, ipc } = await mountWith(() => ok())
    await openFirewallTab()
    await button(wrapper, 'Ping一下').trigger('click')
    await flushPromises()
    expect(notices()).toEqual(['请输入正确的IP'])
    expect(ipc.argsOf('shell:execute').filter(e => e.program === 'ping')).toEqual([])
  })
})
