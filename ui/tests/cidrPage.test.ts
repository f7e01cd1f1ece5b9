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
})
