import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import MemberPage from '~/pages/member.vue'
import { cleanupPage, mountPage } from './mountPage'

const MEMBERS = JSON.stringify([
  { id: '1', hostname: 'PublicServer_hk', cost: 'Local', ipv4: '10.126.126.1', lat_ms: '', loss_rate: '-', nat_type: 'FullCone', version: '2.2.4', tunnel_proto: '', rx_bytes: '', tx_bytes: '' },
  { id: '2', hostname: '<x-evil>friend</x-evil>', cost: 'relay(1)', ipv4: '10.126.126.2', lat_ms: 12.6, loss_rate: '0.015', nat_type: 'SymUdpFirewall', version: '2.2.4', tunnel_proto: 'udp', rx_bytes: '1.5 KiB', tx_bytes: '900 B' },
])
const CONNECTIONS = JSON.stringify([{ route: { peer_id: 2 }, peer: { conns: [{ tunnel: { remote_addr: { url: 'udp://<x-bad>1.2.3.4</x-bad>:11010' } } }] } }])
const PROXY = JSON.stringify([{ src: '10.126.126.1:50412', dst: '10.126.126.2:22', transport_type: 'kcp', state: 'Connected' }])

afterEach(() => {
  cleanupPage()
  vi.useRealTimers()
})

describe('member page', () => {
  it('waits for members, then shows every column as text', async () => {
    vi.useFakeTimers()
    let release: (v: string) => void = () => {}
    const { wrapper } = await mountPage(MemberPage, {
      label: 'member',
      answers: {
        get_members_by_cli: () => new Promise(r => (release = r)),
        get_members_connections_cli: CONNECTIONS,
        get_members_proxy: PROXY,
      },
      stubs: { ElTooltip: false },
    })
    expect(wrapper.text()).toContain('等待成员信息中...')
    release(MEMBERS)
    await flushPromises()
    await flushPromises()
    const text = wrapper.text()
    for (const shown of ['服务器_hk', '<x-evil>friend</x-evil>', '中转(1)', 'Local', '13', '1.50%', 'nat1', 'nat4-udpfirewall', 'kcp代理', 'udp://<x-bad>1.2.3.4</x-bad>:11010', '1.5 KiB']) {
      expect(text).toContain(shown)
    }
    expect(wrapper.find('x-evil').exists()).toBe(false)
    expect(wrapper.find('x-bad').exists()).toBe(false)
    expect(wrapper.find('.el-tag.member-proxy').classes()).toContain('el-tag--success')
  })

  it('orders rows on header clicks, and one tooltip serves the proxy tags', async () => {
    vi.useFakeTimers()
    const answers: Record<string, string> = { get_members_by_cli: MEMBERS, get_members_connections_cli: CONNECTIONS, get_members_proxy: PROXY }
    const { wrapper } = await mountPage(MemberPage, {
      label: 'member',
      answers: { get_members_by_cli: () => answers.get_members_by_cli, get_members_connections_cli: CONNECTIONS, get_members_proxy: PROXY },
      stubs: { ElTooltip: false },
    })
    await flushPromises()
    const names = () => wrapper.findAll('.member-name').map(n => n.text())
    const header = () => wrapper.findAll('.el-table-v2__header-cell').find(h => h.text().includes('延迟/ms'))!
    expect(names()).toEqual(['服务器_hk', '<x-evil>friend</x-evil>'])
    await header().trigger('click') // ascending: no latency last
    expect(names()).toEqual(['<x-evil>friend</x-evil>', '服务器_hk'])
    await header().trigger('click') // descending
    expect(names()).toEqual(['服务器_hk', '<x-evil>friend</x-evil>'])
    await header().trigger('click') // unsorted
    expect(names()).toEqual(['服务器_hk', '<x-evil>friend</x-evil>'])
    expect(header().find('.member-head').classes()).not.toContain('ascending')

    // A bad answer between good ones keeps the chosen order.
    answers.get_members_by_cli = 'not a list'
    await header().trigger('click')
    await vi.advanceTimersByTimeAsync(1000)
    expect(wrapper.text()).toContain('等待成员信息中...')
    answers.get_members_by_cli = MEMBERS
    await vi.advanceTimersByTimeAsync(1000)
    expect(names()).toEqual(['<x-evil>friend</x-evil>', '服务器_hk'])

    await wrapper.find('.member-proxy').trigger('mouseover')
    await flushPromises()
    expect(document.body.textContent).toContain('已连接')
    expect(wrapper.findAllComponents({ name: 'ElTooltip' })).toHaveLength(1)
  })
})
