import { describe, expect, it } from 'vitest'
import { buildClientArgs, buildServerArgs, configFileOptions, isListedConfigPath, proxyNetworkLines } from '~/logic/coreArgs'
import { IPV4_MESSAGE, PORT_MESSAGE, serverMessage } from '~/logic/inputRules'
import { defaultState, type ConfigState, type MainState, type ServerConfigState } from '~/logic/settings'

type Change = Partial<ConfigState> & { top?: Partial<MainState> }

function clientState(change: Change = {}): MainState {
  const { top, ...config } = change
  const s = defaultState()
  Object.assign(s.config, { serverUrl: ['10.0.0.1:11010'] }, config)
  Object.assign(s, top)
  return s
}

const DEFAULT_TAIL = [
  '--default-protocol', 'tcp', '-l', 'tcp://0.0.0.0:11010', 'udp://0.0.0.0:11010',
  '--relay-all-peer-rpc', 'true', '--file-log-level', 'error', '--file-log-dir', 'lanvora/logs/',
  '--dev-name', 'lvgame', '--enable-kcp-proxy', 'true',
]

const args = (r: { ok: boolean; args?: string[] }) => (r.ok ? r.args : r)

describe('buildClientArgs', () => {
  it('builds the defaults of a fresh store', () => {
    const s = defaultState()
    expect(args(buildClientArgs(s))).toEqual(['-d', '--peers', `tcp://${s.config.serverUrl[0]}`, ...DEFAULT_TAIL])
  })

  // Each case: a change of the settings and a slice of the list that must appear in it, in order.
  it.each<[string, Change, string[]]>([
    ['names and password as stored', { hostname: ' me ', networkName: '房间 1', networkPassword: ' p w ' },
      ['-d', '--hostname', ' me ', '--network-name', '房间 1', '--network-secret', ' p w ', '--peers']],
    ['fixed address trimmed, DHCP off', { dhcp: false, ipv4: ' 10.1.1.1 ' }, ['--ipv4', '10.1.1.1', '--peers']],
    ['peers: protocols outer, servers inner',
      { protocol: ['udp', 'tcp'], serverUrl: ['10.0.0.1:11010', '[fd00::1]:2'] },
      ['--peers', 'udp://10.0.0.1:11010', 'udp://[fd00::1]:2', 'tcp://10.0.0.1:11010', 'tcp://[fd00::1]:2', '--default-protocol']],
    ['fixed address with a prefix length', { dhcp: false, ipv4: '10.126.126.7/24' }, ['--ipv4', '10.126.126.7/24', '--peers']],
    ['no default protocol when it is not selected', { customProtocol: 'ws' }, ['tcp://10.0.0.1:11010', '-l']],
    ['flags without value', { disbleP2p: true }, ['--default-protocol', 'tcp', '--disable-p2p', '-l']],
    ['no listener whatever the listener settings', { disbleListenner: true, enableCustomListener: true },
      ['tcp', '--no-listener', '--relay-all-peer-rpc']],
    ['custom listener off: the port', { enableCustomListener: false }, ['tcp', '-l', '0', '--relay-all-peer-rpc']],
    ['custom listener lines trimmed, blank ones dropped', { customListenerData: '  tcp://a:1 \n\n udp://b:2  ' },
      ['-l', 'tcp://a:1', 'udp://b:2', '--relay-all-peer-rpc']],
    ['blank custom listener: no -l and no port', { customListenerData: '  \n ' }, ['tcp', '--relay-all-peer-rpc']],
    ['IPv6 disabled wins over an address', { disableIpv6: true, ipv6: 'fe80::1' },
      ['tcp', '--disable-ipv6', 'true', '-l']],
    ['IPv6 and whitelists at the end', { ipv6: ' fd00::2 ', tcpWhitelistEnable: true, tcpWhitelist: ' 80 8000-9000 ', udpWhitelistEnable: true, udpWhitelist: '  ' },
      ['--enable-kcp-proxy', 'true', '--ipv6', 'fd00::2', '--tcp-whitelist', '80 8000-9000']],
    ['every yes/no row in table order', {
      disableEncryption: true, multiThread: true, enablExitNode: true, noTun: true, latencyfirst: true, useSmoltcp: true,
      disableUdpHolePunching: true, relayAllPeerrpc: false, saveErrorLog: false, devName: false, compression: 'zstd',
      enableKcpProxy: false, disableKcpInput: true, enableQuicProxy: true, disableQuicInput: true, bindDeviceEnable: true,
      acceptDNS: true, privateMode: true, top: { proxyForwardBySystem: true },
    }, ['udp://0.0.0.0:11010', '--disable-encryption', 'true', '--multi-thread', 'true', '--enable-exit-node', 'true',
      '--no-tun', 'true', '--latency-first', 'true', '--use-smoltcp', 'true', '--disable-udp-hole-punching', 'true',
      '--compression', 'zstd', '--disable-kcp-input', 'true', '--enable-quic-proxy', 'true', '--disable-quic-input', 'true',
      '--bind-device', 'true', '--proxy-forward-by-system', 'true', '--accept-dns', 'true', '--private-mode', 'true']],
    ['one pair per port-forward line', { enablePortForward: true, portForwardData: ' udp://0.0.0.0:1/10.0.0.2:2 \n\ntcp://0.0.0.0:3/10.0.0.2:4' },
      ['true', '--port-forward', 'udp://0.0.0.0:1/10.0.0.2:2', '--port-forward', 'tcp://0.0.0.0:3/10.0.0.2:4']],
  ])('%s', (_, change, slice) => {
    const built = args(buildClientArgs(clientState(change))) as string[]
    const runs = built.map((_, at) => JSON.stringify(built.slice(at, at + slice.length)))
    expect(runs, built.join(' ')).toContain(JSON.stringify(slice))
  })

  it('keeps DHCP and an address from an earlier run independent', () => {
    expect(args(buildClientArgs(clientState({ ipv4: '10.126.126.2' })))).toEqual(expect.arrayContaining(['-d', '--ipv4', '10.126.126.2']))
  })

  it('leaves out an unreadable address that DHCP left behind, and still builds', () => {
    const built = args(buildClientArgs(clientState({ ipv4: 'abc' }))) as string[]
    expect(built.slice(0, 2)).toEqual(['-d', '--peers'])
  })

  it.each<[string, Change, string]>([
    ['a fixed address that is no IPv4 address', { dhcp: false, ipv4: 'abc' }, IPV4_MESSAGE],
    ['a fixed address out of range', { dhcp: false, ipv4: '999.1.1.1' }, IPV4_MESSAGE],
    ['a fixed IPv6 address', { dhcp: false, ipv4: 'fe80::1' }, IPV4_MESSAGE],
    ['a server with spaces and markup', { serverUrl: ['10.0.0.1:11010', 'garbage server <b>x</b>'] }, serverMessage('garbage server <b>x</b>')],
    ['a server with a path', { serverUrl: ['h\\x:2'] }, serverMessage('h/x:2')],
    ['a server that kept its protocol', { serverUrl: ['tcp://h:1'] }, serverMessage('tcp://h:1')],
    ['a server without a port', { serverUrl: ['relay.example'] }, serverMessage('relay.example')],
    ['a listening port that is no port', { enableCustomListener: false, port: 'abc' }, PORT_MESSAGE],
    ['a listening port out of range', { enableCustomListener: false, port: '65536' }, PORT_MESSAGE],
  ])('refuses %s', (_, change, message) => {
    expect(buildClientArgs(clientState(change))).toEqual({ ok: false, level: 'error', message })
  })

  it('takes valid CIDR lines of the subnet proxy and trims only the stored text', () => {
    const s = clientState({ proxyNetworks: ' 192.168.1.0/24 \nfoo\n999.1.1.1/99\n192.168.1.0\n192.168.1.0/24/1\n10.0.0.0/8 ', top: { cidrEnable: true } })
    const built = args(buildClientArgs(s)) as string[]
    const at = built.indexOf('--proxy-networks')
    expect(built.slice(at, at + 3)).toEqual(['--proxy-networks', '192.168.1.0/24', '10.0.0.0/8'])
    expect(built[at + 3]).toBe('--relay-all-peer-rpc')
    expect(proxyNetworkLines(s.config.proxyNetworks).refused).toEqual(['foo', '999.1.1.1/99', '192.168.1.0', '192.168.1.0/24/1'])
    expect(s.config.proxyNetworks).toBe('192.168.1.0/24 \nfoo\n999.1.1.1/99\n192.168.1.0\n192.168.1.0/24/1\n10.0.0.0/8')
  })

  it.each([
    ['subnet proxy off: text neither used nor changed', false, ' 10.0.0.0/8 '],
    ['no valid line: no flag', true, ' foo '],
  ])('%s', (_, cidrEnable, text) => {
    const s = clientState({ proxyNetworks: text, top: { cidrEnable } })
    expect(args(buildClientArgs(s))).not.toContain('--proxy-networks')
    expect(s.config.proxyNetworks).toBe(cidrEnable ? text.trim() : text)
  })

  it.each<[string, Change, string]>([
    ['no server', { serverUrl: [] }, '请至少选择一个服务器'],
    ['no protocol', { protocol: [] }, '请至少选择一个协议'],
  ])('warns and builds nothing with %s', (_, change, message) => {
    expect(buildClientArgs(clientState(change))).toEqual({ ok: false, level: 'warning', message })
  })

  it.each<[string, Change, string]>([
    ['member name', { hostname: '-d' }, '成员名'],
    ['room name', { networkName: '--no-tun' }, '房间名'],
    ['room password', { networkPassword: '-x' }, '房间密码'],
    ['listener line', { customListenerData: 'tcp://0.0.0.0:1\n --peers' }, '监听地址'],
    ['device name', { devNameValue: '-dev' }, '设备名'],
    ['port-forward line', { enablePortForward: true, portForwardData: '--config /etc/x' }, '端口转发'],
  ])('refuses a %s beginning with "-"', (_, change, label) => {
    expect(buildClientArgs(clientState(change))).toEqual({ ok: false, level: 'error', message: `${label}不能以"-"开头` })
  })
})

function serverState(change: Partial<ServerConfigState> = {}): ServerConfigState {
  return { ...defaultState().serverConfig, ...change }
}

describe('buildServerArgs', () => {
  it.each<[string, Partial<ServerConfigState>, string[]]>([
    ['defaults', {}, ['-l', '11010', '--relay-network-whitelist']],
    ['whitelist entries trimmed, blank lines dropped', { serverWhiteList: ' net1 \n\n ab* ' },
      ['-l', '11010', '--relay-network-whitelist', 'net1', 'ab*']],
    ['whitelist off, relay of all peers without value', { enableWhiteList: false, relayAllPeerrpc: true }, ['-l', '11010', '--relay-all-peer-rpc']],
    ['name and password trimmed, also with private mode off', { enableWhiteList: false, privateNetworkName: ' room ', privateNetworkPassword: ' s ' },
      ['-l', '11010', '--network-name', 'room', '--network-secret', 's']],
    ['private mode', { enableWhiteList: false, privateMode: true, port: '2000' }, ['-l', '2000', '--private-mode', 'true']],
  ])('%s', (_, change, expected) => {
    expect(args(buildServerArgs(serverState(change)))).toEqual(expected)
  })

  it('fills an empty port with 11010 in the settings', () => {
    const s = serverState({ port: '' })
    expect(args(buildServerArgs(s))).toEqual(['-l', '11010', '--relay-network-whitelist'])
    expect(s.port).toBe('11010')
  })

  it.each(['-9', 'abc', '0', '65536', ' 11010'])('refuses the port %j', (port) => {
    expect(buildServerArgs(serverState({ port }))).toEqual({ ok: false, level: 'error', message: PORT_MESSAGE })
  })

  it.each<[Partial<ServerConfigState>, string]>([
    [{ serverWhiteList: 'a\n-b' }, '中转白名单'],
    [{ privateNetworkName: ' -n' }, '房间名'],
  ])('refuses %o', (change, label) => {
    expect(buildServerArgs(serverState(change))).toEqual({ ok: false, level: 'error', message: `${label}不能以"-"开头` })
  })
})

describe('configuration files', () => {
  const entries = [
    { name: 'a.TOML', isFile: true }, { name: 'b.yaml', isFile: true }, { name: 'c.json', isFile: true },
    { name: 'd.toml', isFile: false }, { name: '房间.toml', isFile: true },
  ]

  it('offers the TOML and YAML files, in the order read', () => {
    expect(configFileOptions(entries)).toEqual([
      { name: 'a.TOML', path: 'lanvora/config/a.TOML' },
      { name: 'b.yaml', path: 'lanvora/config/b.yaml' },
      { name: '房间.toml', path: 'lanvora/config/房间.toml' },
    ])
  })

  it.each([
    ['lanvora/config/b.yaml', true],
    ['lanvora/config/c.json', false],
    ['lanvora/config/d.toml', false],
    ['lanvora/config/../../etc/x.toml', false],
    ['/etc/x.toml', false],
    ['', false],
  ])('%s is a listed file: %s', (path, listed) => {
    expect(isListedConfigPath(path, configFileOptions(entries))).toBe(listed)
  })
})
