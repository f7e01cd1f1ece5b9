import { describe, expect, it } from 'vitest'
import { defaultConfig } from '~/logic/settings'
import { fileServerUrls, uiConfigFileObject, uiConfigFileText, UI_CONFIG_NEVER_WRITTEN } from '~/logic/uiConfigFile'

const FILE_KEYS = [
  'serverUrl', 'enableCustomListener', 'customListenerData', 'protocol', 'networkName', 'networkPassword', 'hostname',
  'ipv4', 'ipv6', 'tcpWhitelistEnable', 'udpWhitelistEnable', 'tcpWhitelist', 'udpWhitelist', 'connectAfterStart',
  'disableIpv6', 'port', 'disbleListenner', 'disableEncryption', 'multiThread', 'enablExitNode', 'noTun', 'latencyfirst',
  'useSmoltcp', 'disableUdpHolePunching', 'relayAllPeerrpc', 'disbleP2p', 'dhcp', 'logLevel', 'devName', 'devNameValue',
  'enableCustomProtocol', 'customProtocol', 'enableNetCardMetric', 'netCardMetricValue', 'enablePreventSleep',
  'compression', 'enableKcpProxy', 'disableKcpInput', 'enableQuicProxy', 'disableQuicInput', 'privateMode',
]

describe('lanvora/config.json', () => {
  it('puts its keys in file order, further keys last, never the seven left out', () => {
    const config = { ...defaultConfig(), networkPassword: '明文', extraFromImport: 1, another: 'x' }
    const file = uiConfigFileObject(config, ['a:1'], null)
    expect(FILE_KEYS).toHaveLength(41)
    expect(Object.keys(file)).toEqual([...FILE_KEYS, 'extraFromImport', 'another'])
    for (const k of UI_CONFIG_NEVER_WRITTEN) expect(file).not.toHaveProperty(k)
    // The core reads the password from here: it stays in clear.
    expect(file.networkPassword).toBe('明文')
    expect(file.netCardMetricValue).toBe(1)
  })

  it('is indented with four spaces', () => {
    const text = uiConfigFileText({ ...defaultConfig(), serverUrl: ['a:1'] }, ['a:1'], undefined)
    expect(text.split('\n').slice(0, 4)).toEqual(['{', '    "serverUrl": [', '        "a:1"', '    ],'])
    expect(JSON.parse(text).serverUrl).toEqual(['a:1'])
  })

  it.each([
    ['chosen then extra, only offered ones', ['A', 'B'], ['B', 'C'], ['C', 'A'], ['A', 'C']],
    ['one extra text', ['A'], 'B', ['A', 'B'], ['A', 'B']],
    ['no extra', ['A', 'A', ''], null, ['A', ''], ['A']],
    ['an empty extra text', ['A'], '', ['A'], ['A']],
    ['nothing offered', ['A'], ['B'], [], []],
    ['a text in serverUrl', 'A', undefined, ['A'], ['A']],
  ])('serverUrl: %s', (_, serverUrl, extra, basePeers, expected) => {
    expect(fileServerUrls(serverUrl, extra as any, basePeers)).toEqual(expected)
  })

  it.each([
    ['', ['']],
    ['tcp://0.0.0.0:1\nudp://0.0.0.0:1', ['tcp://0.0.0.0:1', 'udp://0.0.0.0:1']],
    [' a \n\nb\n', [' a ', '', 'b', '']],
  ])('customListenerData %j is split at line feeds', (text, lines) => {
    expect(uiConfigFileObject({ ...defaultConfig(), customListenerData: text }, [], null).customListenerData).toEqual(lines)
  })
})
