// The core program's command line, built from the settings. The list goes to the core as an
// argument vector, element by element; no shell ever sees it. A value the user typed that begins
// with "-" would be read by the core as an option of its own, so such a value is refused with a
// message instead of being handed over; so is an address, a server or a port the core cannot read.
import { peerUrls } from './helpers'
import { ipv4Problem, isCidr, listenPortProblem, portProblem, serverAddressProblem } from './inputRules'
import type { MainState, ServerConfigState } from './settings'

export type BuiltArgs =
  | { ok: true; args: string[] }
  | { ok: false; level: 'warning' | 'error'; message: string }

export type ClientArgsInput = Pick<MainState, 'config' | 'cidrEnable' | 'proxyForwardBySystem'>

/** Folder of the core configuration files, relative to the program folder. */
export const CONFIG_DIR = 'lanvora/config/'
/** Folder the core writes its file log to, resolved by the core against its working directory. */
export const CORE_LOG_DIR = 'lanvora/logs/'

/** A setting that, when on, adds its option with the value "true". */
type Switch = readonly [keyof ClientArgsInput['config'], string]

// In the order the core is given them.
const TUNING_SWITCHES: readonly Switch[] = [
  ['disableEncryption', '--disable-encryption'],
  ['multiThread', '--multi-thread'],
  ['enablExitNode', '--enable-exit-node'],
  ['noTun', '--no-tun'],
  ['latencyfirst', '--latency-first'],
  ['useSmoltcp', '--use-smoltcp'],
  ['disableUdpHolePunching', '--disable-udp-hole-punching'],
  ['relayAllPeerrpc', '--relay-all-peer-rpc'],
]
const PROXY_SWITCHES: readonly Switch[] = [
  ['enableKcpProxy', '--enable-kcp-proxy'],
  ['disableKcpInput', '--disable-kcp-input'],
  ['enableQuicProxy', '--enable-quic-proxy'],
  ['disableQuicInput', '--disable-quic-input'],
  ['bindDeviceEnable', '--bind-device'],
]

class RefusedValue extends Error {}

/** The value as an element of its own; refused when the core would take it for an option. */
function value(label: string, text: string): string {
  if (text.startsWith('-')) throw new RefusedValue(`${label}不能以"-"开头`)
  return text
}

/** Trimmed non-empty lines of a multi-line setting. */
export function settingLines(text: string): string[] {
  return text.trim().split('\n').map(l => l.trim()).filter(l => l !== '')
}

/** The subnet-proxy setting's lines: the subnets the core is given, and the lines that are none. */
export function proxyNetworkLines(text: string): { subnets: string[]; refused: string[] } {
  const lines = settingLines(text)
  return { subnets: lines.filter(isCidr), refused: lines.filter(l => !isCidr(l)) }
}

/** Refuses the value when `rule` has a message for it. */
function checked(text: string, rule: (text: string) => string | null): string {
  const problem = rule(text)
  if (problem !== null) throw new RefusedValue(problem)
  return text
}

function refused(e: unknown): BuiltArgs {
  if (e instanceof RefusedValue) return { ok: false, level: 'error', message: e.message }
  throw e
}

/**
 * The client's list from the form (the configuration-file start is the caller's). Trims
 * `config.proxyNetworks` in place when the subnet proxy is used.
 */
export function buildClientArgs(state: ClientArgsInput): BuiltArgs {
  const c = state.config
  if (c.serverUrl.length === 0) return { ok: false, level: 'warning', message: '请至少选择一个服务器' }
  if (c.protocol.length === 0) return { ok: false, level: 'warning', message: '请至少选择一个协议' }
  try {
    const args: string[] = []
    const flag = (on: unknown, ...items: string[]) => { if (on) args.push(...items) }
    const switches = (table: readonly Switch[]) => { for (const [key, option] of table) flag(c[key], option, 'true') }
    flag(c.dhcp, '-d')
    if (c.hostname) args.push('--hostname', value('成员名', c.hostname))
    if (c.networkName) args.push('--network-name', value('房间名', c.networkName))
    if (c.networkPassword) args.push('--network-secret', value('房间密码', c.networkPassword))
    const ipv4 = c.ipv4.trim()
    // An assigned address left from an earlier run is only a hint to the core: one it cannot read
    // is left out, since the read-only field gives no way to mend it.
    if (ipv4 && (!c.dhcp || ipv4Problem(ipv4) === null)) args.push('--ipv4', checked(ipv4, ipv4Problem))
    const servers = c.serverUrl.map(s => checked(s.replace(/\\/g, '/'), serverAddressProblem))
    args.push('--peers', ...peerUrls(c.protocol, servers, '://'))
    if (c.enableCustomProtocol && c.protocol.includes(c.customProtocol)) {
      args.push('--default-protocol', value('默认协议', c.customProtocol))
    }
    flag(c.disbleP2p, '--disable-p2p')
    flag(c.disableIpv6, '--disable-ipv6', 'true')
    if (c.disbleListenner) {
      args.push('--no-listener')
    } else if (c.enableCustomListener) {
      const lines = c.customListenerData ? settingLines(c.customListenerData) : []
      if (lines.length) args.push('-l', ...lines.map(l => value('监听地址', l)))
    } else if (c.port) {
      args.push('-l', checked(c.port, listenPortProblem))
    }
    if (state.cidrEnable && c.proxyNetworks) {
      // The lines that are no subnet are left out; the subnet-proxy window marks them.
      const { subnets } = proxyNetworkLines(c.proxyNetworks)
      if (subnets.length) args.push('--proxy-networks', ...subnets)
      c.proxyNetworks = c.proxyNetworks.trim()
    }
    switches(TUNING_SWITCHES)
    if (c.saveErrorLog) args.push('--file-log-level', value('日志等级', c.logLevel), '--file-log-dir', CORE_LOG_DIR)
    if (c.devName && c.devNameValue) args.push('--dev-name', value('设备名', c.devNameValue))
    if (c.compression && c.compression !== 'none') args.push('--compression', value('压缩算法', c.compression))
    switches(PROXY_SWITCHES)
    flag(state.proxyForwardBySystem, '--proxy-forward-by-system', 'true')
    flag(c.acceptDNS, '--accept-dns', 'true')
    if (c.enablePortForward) {
      for (const line of settingLines(c.portForwardData)) args.push('--port-forward', value('端口转发', line))
    }
    flag(c.privateMode, '--private-mode', 'true')
    if (c.ipv6 && !c.disableIpv6) args.push('--ipv6', value('IPv6地址', c.ipv6.trim()))
    const tcp = c.tcpWhitelist.trim()
    if (c.tcpWhitelistEnable && tcp) args.push('--tcp-whitelist', value('TCP白名单', tcp))
    const udp = c.udpWhitelist.trim()
    if (c.udpWhitelistEnable && udp) args.push('--udp-whitelist', value('UDP白名单', udp))
    return { ok: true, args }
  } catch (e) {
    return refused(e)
  }
}

/** The relay server's list. An empty port becomes "11010" in the settings given. */
export function buildServerArgs(server: ServerConfigState): BuiltArgs {
  if (!server.port) server.port = '11010'
  try {
    const args = ['-l', checked(server.port, portProblem)]
    if (server.relayAllPeerrpc) args.push('--relay-all-peer-rpc')
    if (server.enableWhiteList) {
      args.push('--relay-network-whitelist', ...settingLines(server.serverWhiteList).map(l => value('中转白名单', l)))
    }
    if (server.privateMode) args.push('--private-mode', 'true')
    const name = server.privateNetworkName.trim()
    if (name) args.push('--network-name', value('房间名', name))
    const secret = server.privateNetworkPassword.trim()
    if (secret) args.push('--network-secret', value('房间密码', secret))
    return { ok: true, args }
  } catch (e) {
    return refused(e)
  }
}

export interface ConfigFileOption {
  name: string
  path: string
}

/** The files of the configuration folder that the core can start from, in the order read. */
export function configFileOptions(entries: { name: string; isFile: boolean }[]): ConfigFileOption[] {
  return entries
    .filter(e => e.isFile && /\.(toml|yaml)$/i.test(e.name))
    .map(e => ({ name: e.name, path: CONFIG_DIR + e.name }))
}

/** Whether `configPath` names one of the listed files (and so nothing outside the folder). */
export function isListedConfigPath(configPath: string, options: ConfigFileOption[]): boolean {
  return configPath !== '' && options.some(o => o.path === configPath && !/[\\/]/.test(o.name))
}
