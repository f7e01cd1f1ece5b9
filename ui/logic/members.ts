// The member window's table: rows of the command-line client's member list, joined with the
// members' connections and the core's proxy entries, and the texts and sort keys of its cells.
// Every value comes from the client's JSON and is shown as plain text.
import { isEqual } from 'lodash-es'
import { isJsonObject, type JsonObject } from './cliAnswers'

/** The proxy entry from this node to a member: its transport type and state. */
export interface ProxyPair {
  transportType: string
  state: string
}

export type MemberRow = JsonObject & {
  connections_addrs?: string[]
  proxy?: ProxyPair
  /** The row's key in the table: see `keyedRows`. */
  rowKey?: string
}

export const NO_PROXY: ProxyPair = { transportType: '', state: 'Closed' }

export const natTypeNames: Readonly<Record<string, string>> = {
  unknown: '未知',
  openinternet: 'nat0-openinternet',
  nopat: 'nat0-nopat',
  fullcone: 'nat1',
  restricted: 'nat2',
  portrestricted: 'nat3',
  symmetric: 'nat4',
  symmetriceasydec: 'nat4-easydec',
  symmetriceasyinc: 'nat4-easyinc',
  symudpfirewall: 'nat4-udpfirewall',
}

/** A field read as text: a number in decimal, anything else that is no text as "". */
const textOf = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '')

/** An address without its prefix length and port: "10.0.0.2/24" and "10.0.0.2:22" both give 10.0.0.2. */
export const bareAddress = (ipv4: unknown): string => textOf(ipv4).split('/')[0].split(':')[0]

// ---- Cell texts ----

export function nameText(hostname: unknown): string {
  const name = textOf(hostname)
  if (name === '') return '-'
  return name.replace('PublicServer', '服务器')
}

export const costText = (cost: unknown): string => textOf(cost).replace('relay', '中转').replace('p2p', '直连')

export const costTagType = (cost: unknown): 'success' | 'info' => (cost === 'p2p' ? 'success' : 'info')

export const addressText = (ipv4: unknown): string => textOf(ipv4) || '-'

export function natTypeText(natType: unknown): string {
  const type = textOf(natType)
  if (type === '') return '-'
  return Object.hasOwn(natTypeNames, type.toLowerCase()) ? natTypeNames[type.toLowerCase()] : type
}

/** The latency as a number, or null when it is absent, empty, no number or negative. */
function latency(lat: unknown): number | null {
  if (typeof lat === 'string' && lat.trim() === '') return null
  const n = typeof lat === 'number' ? lat : typeof lat === 'string' ? Number(lat) : NaN
  return Number.isFinite(n) && n >= 0 ? n : null
}

export function latencyText(lat: unknown): string {
  const n = latency(lat)
  return n === null ? '-' : String(Math.round(n))
}

export function lossText(loss: unknown): string {
  const text = textOf(loss)
  if (text === '' || text === '-' || text.endsWith('%')) return text
  const n = Number(text)
  // Anything that is no fraction is shown as it came.
  return Number.isFinite(n) ? `${(n * 100).toFixed(2)}%` : text
}

// ---- Proxy tag ----

function proxyPairOf(row: MemberRow): ProxyPair | null {
  const p = row.proxy
  return isJsonObject(p) && typeof p.transportType === 'string' && typeof p.state === 'string' ? p : null
}

export interface ProxyTag {
  text: string
  type: 'success' | 'danger'
  tooltip: string
}

/** The tag under a member's address, or null when no proxy runs to it. */
export function proxyTag(row: MemberRow): ProxyTag | null {
  const pair = proxyPairOf(row)
  if (!pair || pair.transportType === '') return null
  const connected = pair.state === 'Connected'
  return {
    text: `${pair.transportType}代理 `,
    type: connected ? 'success' : 'danger',
    tooltip: connected ? '已连接' : '已断开',
  }
}

// ---- Sort keys and comparisons (for the table's sort methods, ascending) ----

export function addressValue(ipv4: unknown): number {
  const text = textOf(ipv4)
  if (text === '' || text === '-') return 0
  const parts = bareAddress(text).split('.')
  if (parts.length !== 4) return 0
  return parts.reduce((value, part) => {
    const digits = /^\d+/.exec(part)
    const n = digits ? Number(digits[0]) : 0
    return value * 256 + (n <= 255 ? n : 0)
  }, 0)
}

export function latencyKey(lat: unknown): number {
  const n = latency(lat)
  return n === null ? Infinity : Math.trunc(n)
}

const UNIT_FACTORS: Readonly<Record<string, number>> = {
  '': 1, b: 1, byte: 1, bytes: 1,
  k: 1024, kb: 1024, kib: 1024,
  m: 1024 ** 2, mb: 1024 ** 2, mib: 1024 ** 2,
  g: 1024 ** 3, gb: 1024 ** 3, gib: 1024 ** 3,
  t: 1024 ** 4, tb: 1024 ** 4, tib: 1024 ** 4,
  p: 1024 ** 5, pb: 1024 ** 5, pib: 1024 ** 5,
}

export function byteKey(bytes: unknown): number {
  const text = textOf(bytes).toLowerCase().trim()
  const m = /^(\d+(?:\.\d+)?)\s*([a-z]*)$/.exec(text)
  if (!m) return 0
  return Number(m[1]) * (Object.hasOwn(UNIT_FACTORS, m[2]) ? UNIT_FACTORS[m[2]] : 1)
}

const compareKeys = (a: number, b: number): number => (a === b ? 0 : a < b ? -1 : 1)

/** The order of a field's raw values, as JavaScript compares them (numbers and texts alike). */
export const compareByField = (field: string) => (a: MemberRow, b: MemberRow): number => {
  const x = a[field] as any
  const y = b[field] as any
  return x < y ? -1 : x > y ? 1 : 0
}

export const compareByAddress = (a: MemberRow, b: MemberRow) => compareKeys(addressValue(a.ipv4), addressValue(b.ipv4))
export const compareByLatency = (a: MemberRow, b: MemberRow) => compareKeys(latencyKey(a.lat_ms), latencyKey(b.lat_ms))
export const compareByBytes = (field: 'rx_bytes' | 'tx_bytes') => (a: MemberRow, b: MemberRow) =>
  compareKeys(byteKey(a[field]), byteKey(b[field]))

// ---- Columns and ordering ----

/**
 * The table's columns, left to right; the name and transfer columns share what the others leave of
 * 1,200 px. The address column holds the longest address with its prefix ("255.255.255.255/32") on
 * one line.
 */
export const MEMBER_COLUMNS = [
  { label: '成员名', prop: 'hostname', width: 169 },
  { label: '方式', prop: 'cost', width: 90 },
  { label: '虚拟网IP', prop: 'ipv4', width: 150 },
  { label: '延迟/ms', prop: 'lat_ms', width: 100 },
  { label: '丢包率', prop: 'loss_rate', width: 100 },
  { label: 'NAT类型', prop: 'nat_type', width: 110 },
  { label: '版本', prop: 'version', width: 122 },
  { label: '隧道协议', prop: 'tunnel_proto', width: 100 },
  { label: '接收', prop: 'rx_bytes', width: 90 },
  { label: '传输', prop: 'tx_bytes', width: 169 },
] as const

export interface MemberSort {
  key: string
  order: 'asc' | 'desc'
}

/** A click on a column's header: ascending, then descending, then unsorted. */
export function nextSort(current: MemberSort | null, key: string): MemberSort | null {
  if (current?.key !== key) return { key, order: 'asc' }
  return current.order === 'asc' ? { key, order: 'desc' } : null
}

const COMPARERS: Readonly<Record<string, (a: MemberRow, b: MemberRow) => number>> = {
  ipv4: compareByAddress,
  lat_ms: compareByLatency,
  rx_bytes: compareByBytes('rx_bytes'),
  tx_bytes: compareByBytes('tx_bytes'),
}

/** The rows in the chosen order; rows that compare equal keep the order of the answer. */
export function sortedRows(rows: MemberRow[], sort: MemberSort | null): MemberRow[] {
  if (!sort) return rows
  const compare = COMPARERS[sort.key] ?? compareByField(sort.key)
  const dir = sort.order === 'asc' ? 1 : -1
  return [...rows].sort((a, b) => dir * compare(a, b))
}

// ---- Rows ----

/** The remote addresses of each connection entry's connections, by the entry's peer id; the first entry of an id counts. */
function addressesById(connections: JsonObject[]): Map<string, string[]> {
  const byId = new Map<string, string[]>()
  for (const c of connections) {
    const peerId = isJsonObject(c.route) ? c.route.peer_id : undefined
    if (typeof peerId !== 'string' && typeof peerId !== 'number') continue
    const id = String(peerId)
    if (byId.has(id)) continue
    const conns = isJsonObject(c.peer) ? c.peer.conns : undefined
    byId.set(id, !Array.isArray(conns) ? [] : conns.map(conn => {
      const tunnel = isJsonObject(conn) ? conn.tunnel : undefined
      const remote = isJsonObject(tunnel) ? tunnel.remote_addr : undefined
      return isJsonObject(remote) ? textOf(remote.url) : ''
    }))
  }
  return byId
}

export function withConnections(members: JsonObject[], connections: JsonObject[]): MemberRow[] {
  const byId = addressesById(connections)
  return members.map(row => ({ ...row, connections_addrs: byId.get(textOf(row.id)) ?? [] }))
}

/**
 * The rows shown: each member with the proxy entry from this node (the row whose `cost` is
 * "Local") to it. A row without an entry keeps the pair it carries from an earlier derivation.
 */
export function memberRows(members: MemberRow[], proxies: JsonObject[]): MemberRow[] {
  const local = members.find(r => r.cost === 'Local')
  if (!local) return members
  const prefix = `${bareAddress(local.ipv4)}:`
  const byAddress = new Map<string, ProxyPair>()
  for (const p of proxies) {
    const src = textOf(p.src)
    if (!src.startsWith(prefix)) continue
    byAddress.set(textOf(p.dst).split(':')[0], { transportType: textOf(p.transport_type), state: textOf(p.state) })
  }
  return members.map(row => ({
    ...row,
    proxy: byAddress.get(bareAddress(row.ipv4)) ?? proxyPairOf(row) ?? NO_PROXY,
  }))
}

/**
 * Gives each row its table key: the member id, and what sets the row's height (its name, its
 * connection addresses, whether it shows a proxy tag). The key stays the same across refreshes
 * while the member's height does, and a row that grows or shrinks gets a new key, so the table
 * measures it again. A second row of the same id gets a numbered key of its own.
 */
export function keyedRows(rows: MemberRow[]): MemberRow[] {
  const seen = new Map<string, number>()
  return rows.map(row => {
    const id = textOf(row.id)
    const n = seen.get(id) ?? 0
    seen.set(id, n + 1)
    const layout = [nameText(row.hostname), ...(row.connections_addrs ?? []), proxyTag(row) ? 'proxy' : ''].join('\n')
    return { ...row, rowKey: `${n ? `${id}#${n}` : id}\n${layout}` }
  })
}

/**
 * The next rows of the table, reusing every previous row object whose content is the same, and
 * the previous list itself when nothing changed, so a refresh only touches the rows that changed.
 */
export function keepUnchanged(previous: MemberRow[], next: MemberRow[]): MemberRow[] {
  const byKey = new Map(previous.map(row => [row.rowKey, row]))
  let changed = previous.length !== next.length
  const rows = next.map((row, i) => {
    const old = byKey.get(row.rowKey)
    const kept = old && isEqual(old, row) ? old : row
    if (kept !== previous[i]) changed = true
    return kept
  })
  return changed ? rows : previous
}
