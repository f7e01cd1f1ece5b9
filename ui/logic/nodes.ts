// Public relay nodes as the node-list service describes them: which are healthy enough to offer,
// in which order, and what adding a choice of them does to the relay-server settings.
import { uniq } from 'lodash-es'

/** Answer of `fetch_nodes_list` when the request itself failed, followed by ": " and why. */
export const FETCH_NODES_ERROR = '_LanvoraGameFetchNodesError_'

export interface NodeRecord {
  id: string | number
  name: string
  protocol: string
  address: string
  host: string
  port: string | number
  is_active: boolean
  is_approved: boolean
  current_health_status: string
  usage_percentage: number
  health_percentage_24h: number
  last_response_time: number // microseconds
  current_connections: number
  max_connections: number
  description: string
}

const isText = (v: unknown): v is string => typeof v === 'string'
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)
const textOr = (v: unknown) => (isText(v) ? v : '')

/**
 * The record as the page uses it, or null when a field that decides or is used has another type
 * than the service documents (the service's text is never trusted to be well formed).
 */
function asNode(raw: unknown): NodeRecord | null {
  if (raw === null || typeof raw !== 'object') return null
  const r = raw as Record<string, unknown>
  const numbers = ['usage_percentage', 'health_percentage_24h', 'last_response_time', 'current_connections', 'max_connections'] as const
  if (!numbers.every(k => isNumber(r[k]))) return null
  if (!isText(r.protocol) || !isText(r.address) || !isText(r.host)) return null
  if (!isText(r.id) && !isNumber(r.id)) return null
  if (!isText(r.port) && !isNumber(r.port)) return null
  return {
    id: r.id,
    name: textOr(r.name),
    protocol: r.protocol,
    address: r.address,
    host: r.host,
    port: r.port,
    is_active: r.is_active === true,
    is_approved: r.is_approved === true,
    current_health_status: textOr(r.current_health_status),
    usage_percentage: r.usage_percentage as number,
    health_percentage_24h: r.health_percentage_24h as number,
    last_response_time: r.last_response_time as number,
    current_connections: r.current_connections as number,
    max_connections: r.max_connections as number,
    description: textOr(r.description),
  }
}

function isHealthy(n: NodeRecord): boolean {
  return (
    n.is_active &&
    n.is_approved &&
    n.current_health_status === 'healthy' &&
    n.usage_percentage <= 95 &&
    n.health_percentage_24h >= 90 &&
    n.last_response_time <= 60000 &&
    n.current_connections <= 0.9 * n.max_connections &&
    n.address !== '' &&
    n.host !== '' &&
    n.port !== '' &&
    n.port !== 0
  )
}

/** The healthy nodes among the service's items, in their order. */
export function filterNodes(items: unknown[]): NodeRecord[] {
  return items.map(asNode).filter((n): n is NodeRecord => n !== null && isHealthy(n))
}

/** Faster first; within 1 ms the less used, within 5 % the healthier, then fewer connections. */
export function compareNodes(a: NodeRecord, b: NodeRecord): number {
  let d = a.last_response_time - b.last_response_time
  if (Math.abs(d) > 1000) return d
  d = a.usage_percentage - b.usage_percentage
  if (Math.abs(d) > 5) return d
  d = b.health_percentage_24h - a.health_percentage_24h
  if (Math.abs(d) > 1) return d
  return a.current_connections - b.current_connections
}

export const sortNodes = (nodes: NodeRecord[]): NodeRecord[] => [...nodes].sort(compareNodes)

/** The service's answer read: the new node list, or why there is none (the list then stays). */
export type NodesAnswer = { nodes: NodeRecord[] } | { failure: string }

const failed = (failure: string): NodesAnswer => ({ failure })

/** Reads the service's answer (the service's text is never trusted to be well formed). */
export function readNodesAnswer(text: string): NodesAnswer {
  if (text.startsWith(FETCH_NODES_ERROR)) return failed(text.slice(FETCH_NODES_ERROR.length).replace(/^:\s*/, '') || '请求失败')
  if (text.trim() === '') return failed('服务的应答为空')
  let answer: unknown
  try {
    answer = JSON.parse(text)
  } catch {
    return failed('服务的应答不是JSON')
  }
  if (answer === null || typeof answer !== 'object') return failed('服务的应答不是节点列表')
  const { success, message, data } = answer as { success?: unknown; message?: unknown; data?: unknown }
  if (success !== true) return failed(typeof message === 'string' && message.trim() ? `服务未成功应答: ${message.trim()}` : '服务未成功应答')
  const items = data !== null && typeof data === 'object' ? (data as { items?: unknown }).items : undefined
  if (!Array.isArray(items)) return failed('服务的应答中没有节点列表')
  return { nodes: sortNodes(filterNodes(items)) }
}

/** The notice of a refresh that brought no list. */
export const nodesFailedMessage = (failure: string) => `获取节点数据失败: ${failure}`

/** What the empty table says: a refresh under way, why the last one failed, or that none is healthy. */
export function nodesEmptyText(loading: boolean, failure: string): string {
  if (loading) return '加载中...'
  return failure ? nodesFailedMessage(failure) : '暂无可用服务器'
}

/** The nodes whose name or address holds the trimmed search text; all when it is blank. */
export function searchNodes(nodes: NodeRecord[], search: string): NodeRecord[] {
  const text = search.trim()
  if (text === '') return nodes
  return nodes.filter(n => n.name.includes(text) || n.address.includes(text))
}

/** The rows of `rows` that stand for a node of the selection (same `id`). */
export function rowsToReselect(rows: NodeRecord[], selection: NodeRecord[]): NodeRecord[] {
  const ids = new Set(selection.map(n => n.id))
  return rows.filter(n => ids.has(n.id))
}

export type TagType = 'success' | 'warning' | 'danger'

export const responseTagType = (t: number): TagType => (t < 60000 ? 'success' : t < 100000 ? 'warning' : 'danger')
export const healthTagType = (h: number): TagType => (h >= 95 ? 'success' : h >= 90 ? 'warning' : 'danger')
export const usageColor = (u: number): string => (u < 50 ? '#67c23a' : u < 80 ? '#e6a23c' : '#f56c6c')
export const protocolTagType = (p: string): TagType => (p === 'tcp' ? 'success' : 'warning')
export const protocolText = (p: string) => p.toUpperCase()

export const formatResponseTime = (t: number) => `${(t / 1000).toFixed(2)}ms `
export const formatHealth = (h: number) => `${h.toFixed(1)}% `
export const formatUsage = (u: number) => `${u.toFixed(1)}%`

/** A local time as the Chinese interface writes it: 24 hours, "16:31:56". */
export function formatClock(at: Date): string {
  const two = (n: number) => String(n).padStart(2, '0')
  return `${two(at.getHours())}:${two(at.getMinutes())}:${two(at.getSeconds())}`
}

export interface ServerSettings {
  basePeers: string[]
  serverUrl: string[]
  protocol: string[]
}

/**
 * The relay-server settings after adding the chosen nodes: new servers after the offered ones,
 * before the chosen ones, new protocols first; no entry twice (its first place kept).
 */
export function addNodes(chosen: NodeRecord[], current: ServerSettings): ServerSettings {
  const servers = chosen.map(n => n.address.replace(`${n.protocol}://`, ''))
  const protocols = chosen.map(n => n.protocol.toLowerCase())
  return {
    basePeers: uniq([...current.basePeers, ...servers]),
    serverUrl: uniq([...servers, ...current.serverUrl]),
    protocol: uniq([...protocols, ...current.protocol]),
  }
}
