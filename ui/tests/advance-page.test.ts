import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { confirmDangerBox } from '~/composables/confirm'
import { listenStoreChanges } from '~/composables/storeSync'
import type { ConfigState } from '~/logic/settings'
import AdvancePage from '~/pages/advance.vue'
import { notices } from './notices'
import { cleanupPage, mountPage, type AnswerTable } from './mountPage'

// Mounting the first page of a file loads Element Plus, which takes long on a busy machine.
vi.setConfig({ testTimeout: 30000 })

vi.mock('~/composables/storeSync', () => ({ listenStoreChanges: vi.fn() }))
vi.mock('~/composables/confirm', () => ({ confirmDangerBox: vi.fn() }))

async function mountWith(config: Partial<ConfigState> = {}, over: AnswerTable = {}, top = {}) {
  return mountPage(AdvancePage, {
    label: 'advance',
    state: { config, ...top },
    answers: {
      'path:resolve_directory': '/prog',
      'path:join': ({ paths }: { paths: string[] }) => paths.join('/').replace(/\/+/g, '/'),
      'fs:exists': true,
      'fs:mkdir': null,
      'fs:remove': null,
      'shell:execute': { code: 0, signal: null, stdout: '', stderr: '' },
      ...over,
    },
  })
}

type Page = Awaited<ReturnType<typeof mountWith>>
const checkbox = (p: Page, label: string) => p.wrapper.findAll('.el-checkbox').find(c => c.text() === label)!
const button = (p: Page, text: string) => p.wrapper.findAll('button').find(b => b.text() === text)!
const pageCallback = () => vi.mocked(listenStoreChanges).mock.calls.at(-1)![0] as () => Promise<void>

afterEach(() => {
  cleanupPage()
  vi.clearAllMocks()
})

describe('advanced options', () => {
  it.each<[string, Partial<ConfigState>, string]>([
    ['refuses a port that is no port', { port: 'abc' }, '端口应为1-65535之间的数字'],
    ['refuses a port out of range', { port: '65536' }, '端口应为1-65535之间的数字'],
    ['takes a port', { port: '11010' }, ''],
    ['takes 0, with which the core picks one', { port: '0' }, ''],
    ['says nothing while the field is unused', { port: 'abc', disbleListenner: true }, ''],
  ])('listening port: %s', async (_, config, shown) => {
    const p = await mountWith({ enableCustomListener: false, ...config })
    const error = p.wrapper.find('.advance-port-error')
    expect(error.exists() ? error.text() : '').toBe(shown)
    expect(p.wrapper.find('.advance-port').element.closest('.el-form-item')!.classList.contains('is-error')).toBe(shown !== '')
  })

  it.each<[string, keyof ConfigState]>([
    ['直连(P2P)优先使用传输协议', 'enableCustomProtocol'],
    ['帮助他人建立直连(P2P)连接', 'relayAllPeerrpc'],
    ['软件启动后，自动"启动联机"(搭配开机自启，无感联机)', 'connectAfterStart'],
    ['防止系统休眠(比如:屏幕会一直亮着)', 'enablePreventSleep'],
    ['使用低延迟模式', 'latencyfirst'],
    ['禁用KCP输入', 'disableKcpInput'],
    ['禁用QUIC输入', 'disableQuicInput'],
    ['禁用UDP打洞功能', 'disableUdpHolePunching'],
    ['不使用IPv6', 'disableIpv6'],
    ['魔法DNS', 'acceptDNS'],
    ['启用私有模式', 'privateMode'],
    ['TCP端口白名单', 'tcpWhitelistEnable'],
    ['UDP端口白名单', 'udpWhitelistEnable'],
    ['不监听任何端口，只连接到对等节点', 'disbleListenner'],
    ['自定义监听地址', 'enableCustomListener'],
    ['端口转发', 'enablePortForward'],
    ['自定义虚拟网卡名称', 'devName'],
    ['自定义虚拟网卡优先级', 'enableNetCardMetric'],
    ['不创建TUN虚拟网卡', 'noTun'],
    ['绑定物理网卡', 'bindDeviceEnable'],
    ['允许此节点成为出口节点', 'enablExitNode'],
    ['关闭信息加密', 'disableEncryption'],
    ['开启多线程', 'multiThread'],
    ['为子网代理和 KCP 代理开启用户网络栈', 'useSmoltcp'],
    ['输出日志到本地', 'saveErrorLog'],
  ])('the check box %s switches config.%s', async (label, field) => {
    const p = await mountWith()
    const before = p.store.config[field]
    await checkbox(p, label).find('input').trigger('click')
    expect(p.store.config[field]).toBe(!before)
  })

  it('switches the settings-file mirror', async () => {
    const p = await mountWith()
    await checkbox(p, '自动生成界面配置文件lanvora/config.json').find('input').trigger('click')
    expect(p.store.createConfigInLanvora).toBe(true)
  })

  it.each([
    ['QUIC on while KCP is on', { enableKcpProxy: true, enableQuicProxy: false }, '启用QUIC代理', { enableKcpProxy: false, enableQuicProxy: true }, ['KCP代理和QUIC代理不能同时开启']],
    ['QUIC on while KCP is off', { enableKcpProxy: false, enableQuicProxy: false }, '启用QUIC代理', { enableKcpProxy: false, enableQuicProxy: true }, []],
    ['KCP on while QUIC is on', { enableKcpProxy: false, enableQuicProxy: true }, '启用KCP代理', { enableKcpProxy: true, enableQuicProxy: false }, ['KCP代理和QUIC代理不能同时开启']],
    ['KCP off', { enableKcpProxy: true, enableQuicProxy: false }, '启用KCP代理', { enableKcpProxy: false, enableQuicProxy: false }, []],
  ])('never keeps KCP and QUIC on together: %s', async (_, config, label, after, shown) => {
    const p = await mountWith(config)
    await checkbox(p, label).find('input').trigger('click')
    await flushPromises()
    expect({ enableKcpProxy: p.store.config.enableKcpProxy, enableQuicProxy: p.store.config.enableQuicProxy }).toEqual(after)
    expect(notices()).toEqual(shown)
  })

  it.each([
    ['listening on nothing', { disbleListenner: true, enableCustomListener: false }, { port: true, listener: true }],
    ['custom listeners', { disbleListenner: false, enableCustomListener: true }, { port: true, listener: false }],
    ['neither', { disbleListenner: false, enableCustomListener: false }, { port: false, listener: false }],
  ])('disables the listener controls for %s', async (_, config, disabled) => {
    const p = await mountWith(config)
    expect(p.wrapper.find('input[placeholder="请输入端口号"]').attributes('disabled') !== undefined).toBe(disabled.port)
    expect(checkbox(p, '自定义监听地址').classes('is-disabled')).toBe(disabled.listener)
    expect(button(p, '填写').attributes('disabled') !== undefined).toBe(disabled.listener)
  })

  it('enables the forwarding dialog only with forwarding on', async () => {
    const p = await mountWith({ enablePortForward: false })
    expect(button(p, '配置').attributes('disabled')).toBeDefined()
    p.store.config.enablePortForward = true
    await flushPromises()
    expect(button(p, '配置').attributes('disabled')).toBeUndefined()
  })

  it.each([
    ['', 1],
    ['12000', 9999],
    ['0', 1],
    ['25', 25],
  ])('keeps the metric %j as %d', async (typed, metric) => {
    const p = await mountWith({ netCardMetricValue: 7 })
    const field = p.wrapper.find('input[placeholder="请输入优先级"]')
    await field.setValue(typed)
    await field.trigger('blur')
    await flushPromises()
    expect(p.store.config.netCardMetricValue).toBe(metric)
  })

  it('takes at most 10 characters as the device name', async () => {
    const p = await mountWith()
    const field = p.wrapper.find('input[placeholder="请输入虚拟网卡名称"]')
    expect(field.attributes('maxlength')).toBe('10')
    await field.setValue('虚拟网卡虚拟网卡虚拟网卡')
    expect(p.store.config.devNameValue).toBe('虚拟网卡虚拟网卡虚拟')
  })

  it.each([
    ['present', true, [], [{ program: 'explorer', args: ['/prog/lanvora/'] }]],
    ['missing', false, ['config.json的目录不存在'], []],
  ])('opens the settings folder when it is %s', async (_, there, shown, runs) => {
    const p = await mountWith({}, { 'fs:exists': there })
    await button(p, '打开config.json目录').trigger('click')
    await flushPromises()
    expect(notices()).toEqual(shown)
    expect(p.ipc.argsOf('shell:execute')).toEqual(runs)
  })

  it('creates the log folder before opening it', async () => {
    const p = await mountWith({}, { 'fs:exists': false })
    await button(p, '打开日志目录').trigger('click')
    await flushPromises()
    expect(p.ipc.argsOf('fs:mkdir')[0]).toMatchObject({ path: 'lanvora/logs/' })
    expect(p.ipc.argsOf('shell:execute')).toEqual([{ program: 'explorer', args: ['/prog/lanvora/logs/'] }])
  })
})

describe('offer to delete lanvora/config.json after a change elsewhere', () => {
  const confirmed = [null, 'confirm'] as [unknown, unknown]
  const kept = ['cancel', undefined] as [unknown, unknown]

  it('asks again after a "保留" and deletes after a "删除"', async () => {
    vi.mocked(confirmDangerBox).mockResolvedValueOnce(kept).mockResolvedValueOnce(confirmed)
    const p = await mountWith()
    await pageCallback()()
    expect(p.ipc.argsOf('fs:remove')).toEqual([])
    await pageCallback()()
    expect(confirmDangerBox).toHaveBeenCalledTimes(2)
    expect(confirmDangerBox).toHaveBeenCalledWith('生成配置文件功能被关闭,是否删除本地config.json', '提示', expect.objectContaining({ confirmText: '删除', cancelText: '保留' }))
    expect(p.ipc.argsOf('fs:remove')).toEqual([{ path: 'lanvora/config.json', baseDir: 'resource' }])
  })

  it.each([
    ['the mirror is on', true, true],
    ['there is no file', false, false],
  ])('asks nothing when %s', async (_, mirror, there) => {
    await mountWith({}, { 'fs:exists': there }, { createConfigInLanvora: mirror })
    await pageCallback()()
    expect(confirmDangerBox).not.toHaveBeenCalled()
  })

  it('says so when the file cannot be deleted', async () => {
    vi.mocked(confirmDangerBox).mockResolvedValue(confirmed)
    await mountWith({}, { 'fs:remove': new Error('Permission denied (os error 13)') })
    await pageCallback()()
    await flushPromises()
    expect(notices()).toEqual(['删除失败，请打开目录手动删除'])
  })
})
