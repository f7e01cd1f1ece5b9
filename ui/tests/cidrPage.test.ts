import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import CidrPage from '~/pages/cidr.vue'
import { cleanupPage, mountPage } from './mountPage'

vi.mock('~/composables/storeSync', () => ({ listenStoreChanges: vi.fn() }))

afterEach(cleanupPage)

const ROUTES = JSON.stringify([{ hostname: '<x-evil>peer</x-evil>', ipv4: '10.126.126.2', proxy_cidrs: ['192.168.1.0/24', '10.1.0.0/16'] }])

describe('cidr page', () => {
  it('locks the switch while the core runs and shows the routes as text', async () => {
    const { wrapper, ipc } = await mountPage(CidrPage, {
      label: 'cidr',
      state: { cidrEnable: true },
      answers: { get_route_by_cli: ROUTES },
      stubs: { ElTable: false, ElTableColumn: false },
    })
    const radiosDisabled = () => wrapper.findAll('.cidr-switch input').every(i => (i.element as HTMLInputElement).disabled)
    expect(radiosDisabled()).toBe(true)
    ipc.emit('route', false)
    await flushPromises()
    expect(radiosDisabled()).toBe(false)
    expect(wrapper.text()).toContain('暂无数据')
    ipc.emit('route', true)
    await flushPromises()
    expect(radiosDisabled()).toBe(true)
    expect(wrapper.text()).toContain('<x-evil>peer</x-evil>')
    expect(wrapper.text()).toContain('192.168.1.0/24,10.1.0.0/16')
    expect(wrapper.find('x-evil').exists()).toBe(false)
    expect(wrapper.text()).toContain('内核 >= 2.2.3')
  })

  it('marks the lines that are no subnet, as text', async () => {
    const { wrapper, store } = await mountPage(CidrPage, {
      label: 'cidr',
      state: { config: { proxyNetworks: '192.168.1.0/24\nnot-a-cidr\n\n<img src=x onerror=alert(1)>' } },
      stubs: { ElTable: false, ElTableColumn: false },
    })
    expect(wrapper.find('.cidr-refused').text()).toBe('以下行不是网段(例如 192.168.1.0/24)，联机时不会使用: not-a-cidr、<img src=x onerror=alert(1)>')
    expect(wrapper.find('img').exists()).toBe(false)
    store.config.proxyNetworks = '10.0.0.0/8'
    await flushPromises()
    expect(wrapper.find('.cidr-refused').exists()).toBe(false)
  })
})
