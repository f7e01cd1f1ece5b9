// What one output line of the client core tells the main page.
import { metricProblem } from './inputRules'

const DHCP_IP = /dhcp ip changed. old: None, new: Some\((\d+\.\d+\.\d+\.\d+).*\)/
const TUN_READY = /tun device ready. dev: (.*)/
const CONFIG_IPV4 = /ipv4\s.*=\s.*['"](\d+\.\d+\.\d+\.\d+).*['"]/
const PEER_ADDED = 'new peer connection added'

export interface LineFacts {
  /** The address the DHCP of the room assigned. */
  dhcpIp?: string
  /** The name of the virtual device, once it is ready. */
  devName?: string
  /** An address the core printed from its configuration (only read while it is not fixed in the form). */
  configIp?: string
  /** The line reports a new peer connection. */
  peerAdded: boolean
}

/** `readConfigIp`: the address is not fixed in the form (configuration-file start or DHCP). */
export function readCoreLine(line: string, readConfigIp: boolean): LineFacts {
  const facts: LineFacts = { peerAdded: line.includes(PEER_ADDED) }
  const dhcp = DHCP_IP.exec(line)
  if (dhcp) facts.dhcpIp = dhcp[1]
  const tun = TUN_READY.exec(line)
  if (tun) facts.devName = tun[1]
  if (readConfigIp) {
    const ip = CONFIG_IPV4.exec(line)
    if (ip) facts.configIp = ip[1]
  }
  return facts
}

/** What the metric setting asks for once the device is ready: nothing, `netsh`, or a refusal to say. */
export type MetricPlan = { args: string[] } | { refused: string } | null

/**
 * The `netsh` arguments that give the device its interface metric; null when the metric is off or
 * there is no device name; a refusal when the setting holds no metric from 1 to 9999.
 */
export function metricPlan(devName: string, enabled: boolean, metric: unknown): MetricPlan {
  if (!enabled || devName === '') return null
  const text = typeof metric === 'number' && Number.isInteger(metric) ? String(metric) : ''
  const problem = metricProblem(text)
  if (problem !== null) return { refused: `未设置虚拟网卡跃点 (${JSON.stringify(metric ?? null)}): ${problem}` }
  return { args: ['interface', 'ipv4', 'set', 'interface', devName, 'metric=', text] }
}
