// What the forms accept for the values the core and `netsh` read: a virtual IPv4 address, a port,
// a relay server, an interface metric and a proxied subnet. The core stops at once on one it
// cannot read, so a bad one is refused with a message here, in the form and again when the
// command line is built. Each rule answers the message for a refused value and null for an
// accepted one.
import { isIPv6 } from 'is-ip'

export const IPV4_MESSAGE = 'IPv4地址格式不正确，例如 10.126.126.1 或 10.126.126.1/24'
export const PORT_MESSAGE = '端口应为1-65535之间的数字'
export const METRIC_MESSAGE = '跃点应为1-9999之间的数字'
export const serverMessage = (entry: string) => `服务器地址格式不正确: ${entry}，应为 协议://主机:端口 或 主机:端口`

const OCTET = /^(25[0-5]|2[0-4]\d|1\d\d|[1-9]?\d)$/
const PREFIX_LENGTH = /^(3[0-2]|[12]?\d)$/
const PORT = /^[1-9]\d{0,4}$/
const METRIC = /^[1-9]\d{0,3}$/
// Letters and digits of any script (a name the resolver encodes), "-" and "_", in dot-separated labels.
const HOST_NAME = /^[\p{L}\p{N}_-]+(\.[\p{L}\p{N}_-]+)*$/u
const BRACKETED = /^\[([^\]]+)\]$/

/** A dotted IPv4 address with an optional prefix length ("10.126.126.1", "10.126.126.1/24"). */
export function ipv4Problem(text: string): string | null {
  const [address, prefix, ...rest] = text.split('/')
  const parts = address.split('.')
  const ok = rest.length === 0 && parts.length === 4 && parts.every(p => OCTET.test(p))
    && (prefix === undefined || PREFIX_LENGTH.test(prefix))
  return ok ? null : IPV4_MESSAGE
}

/** A port from 1 to 65535, in decimal digits. */
export function portProblem(text: string): string | null {
  return PORT.test(text) && Number(text) <= 65535 ? null : PORT_MESSAGE
}

/**
 * The client's listening port: a port, or "0", the setting's default, with which the core picks
 * one itself.
 */
export const listenPortProblem = (text: string): string | null => (text === '0' ? null : portProblem(text))

/** A field's error by `rule`: "" while it is empty (its default then applies) or holds a good value. */
export const fieldError = (text: string, rule: (text: string) => string | null): string => (text ? rule(text) ?? '' : '')

/** An interface metric from 1 to 9999, in decimal digits (what `netsh` is allowed to be given). */
export function metricProblem(text: string): string | null {
  return METRIC.test(text) ? null : METRIC_MESSAGE
}

/** A subnet as the core's proxy takes it: an IPv4 address and its prefix length ("192.168.1.0/24"). */
export const isCidr = (text: string): boolean => text.includes('/') && ipv4Problem(text) === null

function isHost(host: string): boolean {
  const v6 = BRACKETED.exec(host)?.[1]
  if (v6 !== undefined) return isIPv6(v6)
  return HOST_NAME.test(host)
}

/** A relay server as the core is given it after its protocol: host or [IPv6], a colon, a port. */
export function serverAddressProblem(entry: string): string | null {
  const colon = entry.lastIndexOf(':')
  const ok = colon > 0 && isHost(entry.slice(0, colon)) && portProblem(entry.slice(colon + 1)) === null
  return ok ? null : serverMessage(entry)
}
