import { describe, expect, it } from 'vitest'
import {
  addressValue,
  byteKey,
  compareByAddress,
  compareByBytes,
  compareByLatency,
  costTagType,
  costText,
  keepUnchanged,
  keyedRows,
  latencyKey,
  latencyText,
  lossText,
  memberRows,
  nameText,
  natTypeText,
  nextSort,
  proxyTag,
  sortedRows,
  withConnections,
  type MemberRow,
} from '~/logic/members'

describe('cell texts', () => {
  it.each([
    ['OpenInternet', 'nat0-openinternet'],
    ['SymUdpFirewall', 'nat4-udpfirewall'],
    ['PortRestricted', 'nat3'],
    ['fullcone', 'nat1'],
    ['Unknown', '未知'],
    ['SomethingNew', 'SomethingNew'],
    ['', '-'],
    [undefined, '-'],
    ['constructor', 'constructor'], // no inherited names
  ])('NAT type %j shows %j', (type, text) => {
    expect(natTypeText(type)).toBe(text)
  })

  it.each([
    [12.6, '13'], [12.4, '12'], [12.5, '13'], ['7', '7'], [0, '0'],
    [-1, '-'], ['', '-'], [undefined, '-'], [null, '-'], ['fast', '-'],
  ])('latency %j shows %j', (lat, text) => {
    expect(latencyText(lat)).toBe(text)
  })

  it.each([
    ['0.015', '1.50%'], [0.015, '1.50%'], ['0', '0.00%'], ['12.5%', '12.5%'],
    ['-', '-'], ['', ''], [undefined, ''], ['n/a', 'n/a'],
  ])('loss %j shows %j', (loss, text) => {
    expect(lossText(loss)).toBe(text)
  })

  it.each([
    ['PublicServer_abc', '服务器_abc'],
    ['publicserver_abc', 'publicserver_abc'],
    ['my PublicServer PublicServer', 'my 服务器 PublicServer'],
    ['<img src=x>', '<img src=x>'],
    ['', '-'],
    [undefined, '-'],
  ])('name %j shows %j', (name, text) => {
    expect(nameText(name)).toBe(text)
  })

  it.each([
    ['relay(2)', '中转(2)', 'info'],
    ['p2p', '直连', 'success'],
    ['Local', 'Local', 'info'],
    ['', '', 'info'],
  ])('cost %j shows %j as %s', (cost, text, type) => {
    expect([costText(cost), costTagType(cost)]).toEqual([text, type])
  })
})

const sortedBy = (rows: MemberRow[], compare: (a: MemberRow, b: MemberRow) => number, field: string) =>
  [...rows].sort(compare).map(r => r[field])

describe('sort keys', () => {
  it('orders addresses as numbers, prefix and port ignored', () => {
    const rows = ['192.168.1.1', '10.0.0.10', '', '10.0.0.2/24', '10.0.0.3:22'].map(ipv4 => ({ ipv4 }))
    expect(sortedBy(rows, compareByAddress, 'ipv4')).toEqual(['', '10.0.0.2/24', '10.0.0.3:22', '10.0.0.10', '192.168.1.1'])
  })

  it.each([
    ['-', 0], ['', 0], [undefined, 0], ['10.0.0', 0], ['1.2.3.4.5', 0],
    ['255.255.255.255', 0xffffffff], ['10.0.0.300', 10 * 2 ** 24], ['10.x.0.1', 10 * 2 ** 24 + 1], ['10.2abc.0.1', 10 * 2 ** 24 + 2 * 2 ** 16 + 1],
  ])('address %j counts %d', (ipv4, value) => {
    expect(addressValue(ipv4)).toBe(value)
  })

  it('puts rows without latency last in ascending order', () => {
    const rows = [{ lat_ms: '' }, { lat_ms: 30.9 }, { lat_ms: -1 }, { lat_ms: '5' }, {}].map((r, i) => ({ ...r, i }))
    expect(sortedBy(rows, compareByLatency, 'i')).toEqual([3, 1, 0, 2, 4])
    expect(latencyKey(30.9)).toBe(30)
  })

  it.each([
    ['1000 B', 1000], ['1.5 KiB', 1536], ['2 MB', 2 * 1024 ** 2], ['3gib', 3 * 1024 ** 3], ['1 TB', 1024 ** 4], ['1p', 1024 ** 5],
    ['42', 42], ['7 bytes', 7], ['5 zz', 5], [' 1.5  KB ', 1536],
    ['-', 0], ['', 0], ['KB', 0], ['1.KB', 0], ['1,5 KB', 0], ['1 K B', 0], [undefined, 0],
  ])('bytes %j count %d', (text, key) => {
    expect(byteKey(text)).toBe(key)
  })

  it('orders transfer texts by their byte counts', () => {
    const rows = ['1.5 KiB', '1000 B', 'n/a', '2 MB'].map(rx_bytes => ({ rx_bytes }))
    expect(sortedBy(rows, compareByBytes('rx_bytes'), 'rx_bytes')).toEqual(['n/a', '1000 B', '1.5 KiB', '2 MB'])
  })
})

describe('withConnections', () => {
  const connections = [
    { route: { peer_id: 42 }, peer: { conns: [{ tunnel: { remote_addr: { url: 'tcp://1.2.3.4:11010' } } }, { tunnel: {} }] } },
    { route: { peer_id: 42 }, peer: { conns: [{ tunnel: { remote_addr: { url: 'second entry ignored' } } }] } },
    { route: { peer_id: '7' } },
    { route: { peer_id: 8 }, peer: {} },
  ]
  it.each([
    ['the first entry of a numeric id, absent urls empty', 42, ['tcp://1.2.3.4:11010', '']],
    ['an entry without peer', 7, []],
    ['an entry without conns', '8', []],
    ['no entry', 9, []],
    ['no id', undefined, []],
  ])('%s', (_, id, addrs) => {
    expect(withConnections([{ id }], connections)[0].connections_addrs).toEqual(addrs)
  })
})

describe('memberRows and the proxy tag', () => {
  const local = { cost: 'Local', ipv4: '10.126.126.1' }
  const peer = { cost: 'p2p', ipv4: '10.126.126.2' }
  const entry = (state: string, src = '10.126.126.1:50412', dst = '10.126.126.2:22') =>
    ({ src, dst, transport_type: 'kcp', state })

  it.each([
    ['connected', [entry('Connected')], { text: 'kcp代理 ', type: 'success', tooltip: '已连接' }],
    ['any other state', [entry('Closing')], { text: 'kcp代理 ', type: 'danger', tooltip: '已断开' }],
    ['a later entry of the same address wins', [entry('Connected'), entry('Closed')], { text: 'kcp代理 ', type: 'danger', tooltip: '已断开' }],
    ['an entry from another node', [entry('Connected', '10.126.126.9:1')], null],
    ['an entry whose source only begins like the address', [entry('Connected', '10.126.126.10:1')], null],
    ['no entries', [], null],
  ])('%s', (_, proxies, tag) => {
    const rows = memberRows([local, peer], proxies)
    expect(proxyTag(rows[1])).toEqual(tag)
    expect(proxyTag(rows[0])).toBeNull()
  })

  it('shows no tag without a Local row', () => {
    const rows = memberRows([peer], [entry('Connected')])
    expect(rows.map(proxyTag)).toEqual([null])
  })

  it('matches addresses carrying a prefix length', () => {
    const rows = memberRows([{ ...local, ipv4: '10.126.126.1/24' }, { ...peer, ipv4: '10.126.126.2/24' }], [entry('Connected')])
    expect(proxyTag(rows[1])?.type).toBe('success')
  })

  it('keeps the pair of an earlier derivation when the entry is gone', () => {
    const first = memberRows([local, peer], [entry('Connected')])
    expect(proxyTag(memberRows(first, [])[1])?.type).toBe('success')
  })
})

describe('table order', () => {
  it('steps through ascending, descending and unsorted on clicks of one header', () => {
    const clicks = ['ipv4', 'ipv4', 'ipv4', 'cost', 'ipv4']
    const states: unknown[] = []
    clicks.reduce<ReturnType<typeof nextSort>>((sort, key) => {
      const next = nextSort(sort, key)
      states.push(next)
      return next
    }, null)
    expect(states).toEqual([
      { key: 'ipv4', order: 'asc' }, { key: 'ipv4', order: 'desc' }, null, { key: 'cost', order: 'asc' }, { key: 'ipv4', order: 'asc' },
    ])
  })

  const rows = [
    { id: 'a', cost: 'relay(1)', ipv4: '10.0.0.10', lat_ms: '', tx_bytes: '2 KB' },
    { id: 'b', cost: 'Local', ipv4: '10.0.0.2', lat_ms: 5, tx_bytes: '100 B' },
    { id: 'c', cost: 'p2p', ipv4: '', lat_ms: 12, tx_bytes: '1 MB' },
    { id: 'd', cost: 'Local', ipv4: '192.168.1.1', lat_ms: 3, tx_bytes: '-' },
  ]
  it.each([
    ['ipv4', 'asc', 'cbad'], ['ipv4', 'desc', 'dabc'],
    ['lat_ms', 'asc', 'dbca'], ['lat_ms', 'desc', 'acbd'],
    ['tx_bytes', 'asc', 'dbac'],
    ['cost', 'asc', 'bdca'], ['cost', 'desc', 'acbd'], // raw texts; equal ones keep the answer's order
  ] as const)('orders by %s %s', (key, order, ids) => {
    expect(sortedRows(rows, { key, order }).map(r => r.id).join('')).toBe(ids)
  })

  it('leaves the answer order when unsorted', () => {
    expect(sortedRows(rows, null)).toBe(rows)
  })
})

describe('row keys and unchanged rows', () => {
  const rows = keyedRows([
    { id: 1, hostname: 'me', connections_addrs: [] },
    { id: '2', hostname: 'friend', connections_addrs: ['udp://1.2.3.4:1'] },
    { id: '2', hostname: 'friend again' },
  ])

  it('keys rows by member id, a repeated id by its count', () => {
    const keys = rows.map(r => r.rowKey!.split('\n')[0])
    expect(keys).toEqual(['1', '2', '2#1'])
    expect(new Set(rows.map(r => r.rowKey)).size).toBe(3)
  })

  it('changes a key when the row changes height, not when its figures change', () => {
    const [, friend] = rows
    const [faster] = keyedRows([{ ...friend, rowKey: undefined, lat_ms: 3, rx_bytes: '9 KB' }])
    const [moreConns] = keyedRows([{ ...friend, rowKey: undefined, connections_addrs: ['udp://1.2.3.4:1', 'tcp://5.6.7.8:2'] }])
    expect(faster.rowKey).toBe(friend.rowKey)
    expect(moreConns.rowKey).not.toBe(friend.rowKey)
  })

  it('reuses the objects of unchanged rows, and the list when nothing changed', () => {
    const again = keyedRows(rows.map(({ rowKey, ...r }) => structuredClone(r)))
    expect(keepUnchanged(rows, again)).toBe(rows)
    const changed = keyedRows([rows[1], { ...rows[0], lat_ms: 9 }, rows[2]].map(({ rowKey, ...r }) => r))
    const kept = keepUnchanged(rows, changed)
    expect(kept).not.toBe(rows)
    expect(kept[0]).toBe(rows[1])
    expect(kept[1]).not.toBe(rows[0])
    expect(kept[1].lat_ms).toBe(9)
    expect(kept[2]).toBe(rows[2])
    expect(keepUnchanged(rows, again.slice(0, 2))).toEqual(rows.slice(0, 2))
  })
})
