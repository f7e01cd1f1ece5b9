import { describe, expect, it } from 'vitest'
import {
  addNodes,
  compareNodes,
  FETCH_NODES_ERROR,
  filterNodes,
  formatClock,
  formatResponseTime,
  healthTagType,
  readNodesAnswer,
  responseTagType,
  rowsToReselect,
  searchNodes,
  sortNodes,
  usageColor,
  type NodeRecord,
} from '~/logic/nodes'

const node = (over: Partial<NodeRecord> = {}): NodeRecord => ({
  id: 1,
  name: '节点',
  protocol: 'tcp',
  address: 'tcp://relay.example.invalid:11010',
  host: 'relay.example.invalid',
  port: 11010,
  is_active: true,
  is_approved: true,
  current_health_status: 'healthy',
  usage_percentage: 30,
  health_percentage_24h: 99,
  last_response_time: 20000,
  current_connections: 10,
  max_connections: 100,
  description: '',
  ...over,
})

describe('filterNodes', () => {
  it.each<[string, Partial<NodeRecord> | Record<string, unknown>, boolean]>([
    ['a healthy node', {}, true],
    ['inactive', { is_active: false }, false],
    ['not approved', { is_approved: false }, false],
    ['status not exactly healthy', { current_health_status: 'Healthy' }, false],
    ['usage 95', { usage_percentage: 95 }, true],
    ['usage 95.1', { usage_percentage: 95.1 }, false],
    ['health 90', { health_percentage_24h: 90 }, true],
    ['health 89.9', { health_percentage_24h: 89.9 }, false],
    ['response time 60000', { last_response_time: 60000 }, true],
    ['response time 60001', { last_response_time: 60001 }, false],
    ['90 of 100 connections', { current_connections: 90 }, true],
    ['91 of 100 connections', { current_connections: 91 }, false],
    ['port 0', { port: 0 }, false],
    ['port ""', { port: '' }, false],
    ['port as text', { port: '11010' }, true],
    ['empty host', { host: '' }, false],
    ['empty address', { address: '' }, false],
    ['usage given as text', { usage_percentage: '30' }, false],
    ['address missing', { address: undefined }, false],
    ['is_active given as "true"', { is_active: 'true' }, false],
  ])('%s', (_, over, kept) => {
    expect(filterNodes([node(over as Partial<NodeRecord>)])).toHaveLength(kept ? 1 : 0)
  })

  it('drops items that are no records', () => {
    expect(filterNodes([null, 3, 'x', [], node()])).toEqual([node()])
  })
})

describe('sortNodes', () => {
  const a = node({ id: 'A', last_response_time: 20000, usage_percentage: 30 })
  it.each<[string, Partial<NodeRecord>, Partial<NodeRecord>, 'a' | 'b']>([
    ['response times within 1000: the less used first', {}, { last_response_time: 20800, usage_percentage: 10 }, 'b'],
    ['response times 1500 apart: the faster first', {}, { last_response_time: 21500, usage_percentage: 10 }, 'a'],
    ['usage exactly 5 apart: the healthier first', { health_percentage_24h: 97 }, { usage_percentage: 25, health_percentage_24h: 99 }, 'b'],
    ['health exactly 1 apart: fewer connections first', { health_percentage_24h: 98, current_connections: 20 }, { usage_percentage: 25, health_percentage_24h: 99, current_connections: 5 }, 'b'],
  ])('%s', (_, overA, overB, first) => {
    const x = node({ ...a, ...overA })
    const y = node({ ...a, id: 'B', ...overB })
    const sorted = sortNodes([x, y])
    expect(sorted[0].id).toBe(first === 'a' ? 'A' : 'B')
    expect(Math.sign(compareNodes(x, y))).toBe(first === 'a' ? -1 : 1)
  })
})

describe('readNodesAnswer', () => {
  const answer = (v: unknown) => JSON.stringify(v)
  it.each<[string, string, string[]]>([
    ['filtered and ordered', answer({ success: true, data: { items: [node({ id: 'slow', last_response_time: 50000 }), node({ id: 'sick', is_active: false }), node({ id: 'fast' })] } }), ['fast', 'slow']],
    ['every node filtered out', answer({ success: true, data: { items: [node({ port: 0 })] } }), []],
  ])('%s', (_, text, ids) => {
    const read = readNodesAnswer(text)
    expect('nodes' in read ? read.nodes.map(n => n.id) : read).toEqual(ids)
  })

  it.each([
    ['the failure marker', `${FETCH_NODES_ERROR}: HTTP request failed with status: 500 Internal Server Error`, 'HTTP request failed with status: 500 Internal Server Error'],
    ['an empty answer', '', '服务的应答为空'],
    ['a blank answer', ' \n', '服务的应答为空'],
    ['success false', answer({ success: false }), '服务未成功应答'],
    ['success false with the service\'s message', answer({ success: false, message: ' <b>busy</b> ' }), '服务未成功应答: <b>busy</b>'],
    ['no items', answer({ success: true, data: {} }), '服务的应答中没有节点列表'],
    ['success without data', answer({ success: true }), '服务的应答中没有节点列表'],
    ['items that are no list', answer({ success: true, data: { items: { a: 1 } } }), '服务的应答中没有节点列表'],
    ['not JSON', '<html>bad gateway</html>', '服务的应答不是JSON'],
    ['JSON null', 'null', '服务的应答不是节点列表'],
    ['a JSON number', '5', '服务的应答不是节点列表'],
  ])('says why there is no list: %s', (_, text, failure) => {
    expect(readNodesAnswer(text)).toEqual({ failure })
  })
})

describe('search and selection', () => {
  const nodes = [node({ id: 1, name: 'Alpha', address: 'tcp://a.example.invalid:1' }), node({ id: 2, name: 'beta', address: 'udp://b.example.invalid:2' })]
  it.each<[string, number[]]>([
    ['', [1, 2]],
    ['   ', [1, 2]],
    [' Alpha ', [1]],
    ['alpha', []],
    ['b.example', [2]],
    ['example', [1, 2]],
  ])('search %j shows %j', (text, ids) => {
    expect(searchNodes(nodes, text).map(n => n.id)).toEqual(ids)
  })

  it('selects again the rows whose id is still listed', () => {
    const refreshed = [node({ id: 2 }), node({ id: 3 }), node({ id: 1 })]
    expect(rowsToReselect(refreshed, nodes).map(n => n.id)).toEqual([2, 1])
  })
})

describe('colours and texts', () => {
  it.each([
    [59999, 'success'],
    [60000, 'warning'],
    [99999, 'warning'],
    [100000, 'danger'],
  ])('response time %d is %s', (t, type) => expect(responseTagType(t)).toBe(type))
  it.each([
    [95, 'success'],
    [94.9, 'warning'],
    [90, 'warning'],
    [89, 'danger'],
  ])('health %d is %s', (h, type) => expect(healthTagType(h)).toBe(type))
  it.each([
    [49.9, '#67c23a'],
    [50, '#e6a23c'],
    [80, '#f56c6c'],
  ])('usage %d is %s', (u, colour) => expect(usageColor(u)).toBe(colour))
  it('writes a response time in milliseconds with two decimals', () => {
    expect(formatResponseTime(60000)).toBe('60.00ms ')
    expect(formatResponseTime(1234)).toBe('1.23ms ')
  })
  it.each([
    [new Date(2026, 11, 16, 16, 31, 56), '16:31:56'],
    [new Date(2026, 11, 16, 0, 5, 9), '00:05:09'],
    [new Date(2026, 11, 16, 12, 0, 0), '12:00:00'],
  ])('writes the update time %s as %s, 24 hours', (at, text) => expect(formatClock(at)).toBe(text))
})

describe('addNodes', () => {
  it('adds servers without their protocol and protocols in lower case, without repeats', () => {
    const chosen = [
      node({ protocol: 'TCP', address: 'TCP://new.example.invalid:11010' }),
      node({ protocol: 'udp', address: 'udp://kept.example.invalid:11010' }),
    ]
    const result = addNodes(chosen, {
      basePeers: ['kept.example.invalid:11010', 'other.example.invalid:11010'],
      serverUrl: ['other.example.invalid:11010', 'kept.example.invalid:11010'],
      protocol: ['ws', 'udp'],
    })
    expect(result).toEqual({
      basePeers: ['kept.example.invalid:11010', 'other.example.invalid:11010', 'new.example.invalid:11010'],
      serverUrl: ['new.example.invalid:11010', 'kept.example.invalid:11010', 'other.example.invalid:11010'],
      protocol: ['tcp', 'udp', 'ws'],
    })
  })

  it('removes only the first occurrence of the protocol prefix', () => {
    const result = addNodes([node({ address: 'tcp://tcp://x:1' })], { basePeers: [], serverUrl: [], protocol: [] })
    expect(result.serverUrl).toEqual(['tcp://x:1'])
  })
})
