import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FETCH_NODES_ERROR, type NodeRecord } from '~/logic/nodes'
import NodesListPage from '~/pages/nodesList.vue'
import { notify } from '~/composables/message'
import { notices } from './notices'
import { cleanupPage, mountPage } from './mountPage'

// Mounting the first page of a file loads Element Plus, which takes long on a busy machine.
vi.setConfig({ testTimeout: 30000 })

vi.mock('~/composables/storeSync', () => ({ listenStoreChanges: vi.fn() }))

const node = (id: number, name: string, over: Partial<NodeRecord> = {}) => ({
  id,
  name,
  protocol: 'tcp',
  address: `tcp://n${id}.example.invalid:11010`,
  host: `n${id}.example.invalid`,
  port: 11010,
  is_active: true,
  is_approved: true,
  current_health_status: 'healthy',
  usage_percentage: 20,
  health_percentage_24h: 99,
  last_response_time: 10000 * id,
  current_connections: 1,
  max_connections: 100,
  description: '',
  ...over,
})
const answer = (items: unknown[]) => JSON.stringify({ success: true, data: { items } })

// The real table: selection and row clicks are what this page is about.
const realTable = { ElTable: false, ElTableColumn: false }

async function mountWith(answers: (string | Error)[]) {
  let n = 0
  const page = await mountPage(NodesListPage, {
    label: 'nodesList',
    stubs: realTable,
    answers: { fetch_nodes_list: () => answers[Math.min(n++, answers.length - 1)] },
  })
  return page
}

const rowNames = () => [...document.querySelectorAll('.el-table__body tr')].map(tr => tr.querySelectorAll('td')[1]?.textContent?.trim())
const addButton = (w: Awaited<ReturnType<typeof mountWith>>['wrapper']) => w.findAll('button').find(b => b.text().startsWith('添加选中'))!

beforeEach(() => vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] }))
afterEach(() => {
  cleanupPage()
  vi.useRealTimers()
})

describe('node list window', () => {
  it('shows the healthy nodes fastest first, names as text, and the time of the answer', async () => {
    const { wrapper, ipc } = await mountWith([
      answer([node(3, 'slow'), node(9, 'sick', { is_active: false }), node(1, '<b>fast</b>')]),
    ])
    expect(ipc.argsOf('fetch_nodes_list')).toEqual([{ page: 1, limit: 1000 }])
    expect(rowNames()).toEqual(['<b>fast</b>', 'slow'])
    expect(document.querySelector('.el-table__body b')).toBeNull()
    expect(wrapper.find('.el-tag--info').text()).toMatch(/^最后更新: \d{2}:\d{2}:\d{2}$/)
  })

  it.each([
    ['the failure marker', `${FETCH_NODES_ERROR}: HTTP request failed with status: 500 Internal Server Error`,
      '获取节点数据失败: HTTP request failed with status: 500 Internal Server Error'],
    ['success false', JSON.stringify({ success: false }), '获取节点数据失败: 服务未成功应答'],
    ['an empty answer', '', '获取节点数据失败: 服务的应答为空'],
    ['not JSON', '<html>502</html>', '获取节点数据失败: 服务的应答不是JSON'],
    ['a refused call', new Error('bridge gone'), '获取节点数据失败: bridge gone'],
  ])('keeps the list and says why on %s', async (_, second, shown) => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const { wrapper } = await mountWith([answer([node(1, 'one')]), second])
    await wrapper.findAll('button').find(b => b.text() === '刷新')!.trigger('click')
    await flushPromises()
    expect(rowNames()).toEqual(['one'])
    expect(notices()).toEqual([shown])
  })

  it('shows 刷新 loading while it waits, and a first failure in the empty table', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    let answer!: (text: string) => void
    const { wrapper } = await mountPage(NodesListPage, {
      label: 'nodesList',
      stubs: realTable,
      answers: { fetch_nodes_list: () => new Promise<string>((r) => { answer = r }) },
    })
    const refresh = () => wrapper.find('.nodes-refresh')
    expect(refresh().classes()).toContain('is-loading')
    expect(wrapper.find('.el-table__empty-text').text()).toBe('加载中...')
    answer(`${FETCH_NODES_ERROR}: HTTP request failed with status: 500 Internal Server Error`)
    await flushPromises()
    expect(refresh().classes()).not.toContain('is-loading')
    expect(wrapper.find('.el-table__empty-text').text()).toBe('获取节点数据失败: HTTP request failed with status: 500 Internal Server Error')
  })

  it('a timed refresh that fails as before says nothing new; a click says it again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const error = vi.spyOn(notify, 'error')
    const { wrapper, ipc } = await mountWith([''])
    expect(error.mock.calls).toEqual([['获取节点数据失败: 服务的应答为空']])
    await vi.advanceTimersByTimeAsync(60000)
    expect(ipc.argsOf('fetch_nodes_list')).toHaveLength(2)
    expect(error).toHaveBeenCalledTimes(1)
    await wrapper.find('.nodes-refresh').trigger('click')
    await flushPromises()
    expect(error).toHaveBeenCalledTimes(2)
  })

  it('refreshes every minute after the first answer, and not after the window closed', async () => {
    const { wrapper, ipc } = await mountWith([answer([node(1, 'one')])])
    await vi.advanceTimersByTimeAsync(60000)
    expect(ipc.argsOf('fetch_nodes_list')).toHaveLength(2)
    wrapper.unmount()
    await vi.advanceTimersByTimeAsync(120000)
    expect(ipc.argsOf('fetch_nodes_list')).toHaveLength(2)
  })

  it('adds the chosen nodes to the relay servers, keeping the choice across a refresh', async () => {
    const list = answer([node(1, 'one'), node(2, 'two', { protocol: 'UDP', address: 'UDP://n2.example.invalid:11010' }), node(3, 'three')])
    const { wrapper, store } = await mountWith([list])
    store.basePeers = ['n1.example.invalid:11010']
    store.config.serverUrl = ['old.example.invalid:11010']
    store.config.protocol = ['udp', 'tcp']
    const rows = document.querySelectorAll<HTMLElement>('.el-table__body tr')
    rows[0].click()
    rows[1].click()
    await flushPromises()
    expect(addButton(wrapper).text()).toBe('添加选中 (2)')

    await wrapper.findAll('button').find(b => b.text() === '刷新')!.trigger('click')
    await flushPromises()
    expect(addButton(wrapper).text()).toBe('添加选中 (2)')
    expect(document.querySelectorAll('.el-table__body tr .el-checkbox.is-checked')).toHaveLength(2)

    await addButton(wrapper).trigger('click')
    expect(store.basePeers).toEqual(['n1.example.invalid:11010', 'n2.example.invalid:11010'])
    expect(store.config.serverUrl).toEqual(['n1.example.invalid:11010', 'n2.example.invalid:11010', 'old.example.invalid:11010'])
    expect(store.config.protocol).toEqual(['tcp', 'udp'])
    expect(notices()).toEqual(['2 个服务器，添加成功'])
    await flushPromises()
    expect(addButton(wrapper).text()).toBe('添加选中 (0)')
    expect(addButton(wrapper).attributes('disabled')).toBeDefined()
  })

  it('searches names and addresses', async () => {
    const { wrapper } = await mountWith([answer([node(1, 'Alpha'), node(2, 'beta')])])
    await wrapper.find('input').setValue('  Alpha ')
    await flushPromises()
    expect(rowNames()).toEqual(['Alpha'])
    await wrapper.find('input').setValue('   ')
    await flushPromises()
    expect(rowNames()).toEqual(['Alpha', 'beta'])
  })
})
