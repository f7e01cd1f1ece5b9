import { describe, expect, it } from 'vitest'
import { defaultConfig } from '~/logic/settings'
import { mergeUiConfigFile } from '~/logic/uiConfigMerge'

const current = () => ({ ...defaultConfig(), serverUrl: ['C'], networkName: 'old' })
const merge = (file: unknown) => mergeUiConfigFile(typeof file === 'string' ? file : JSON.stringify(file), current(), ['C', 'D'])

describe('mergeUiConfigFile', () => {
  it.each<[string, unknown, object]>([
    ['a text of two servers', { serverUrl: 'A,B' }, { serverUrl: ['A'], basePeers: ['A', 'B', 'C', 'D'], configJsonSeverUrl: ['A', 'B'] }],
    ['a list with a repeat', { serverUrl: ['A', 'A'] }, { serverUrl: ['A'], basePeers: ['A', 'C', 'D'], configJsonSeverUrl: ['A', 'A'] }],
    ['no server list', {}, { serverUrl: ['C'], basePeers: ['C', 'D'], configJsonSeverUrl: [] }],
    ['an empty list', { serverUrl: [] }, { serverUrl: ['C'], basePeers: ['C', 'D'], configJsonSeverUrl: [] }],
  ])('%s', (_, file, expected) => {
    const r = merge(file)
    expect(r.ok).toBe(true)
    if (!r.ok) return
    expect({ serverUrl: r.config.serverUrl, basePeers: r.basePeers, configJsonSeverUrl: r.configJsonSeverUrl }).toEqual(expected)
  })

  it('takes known keys of the matching type and nothing else', () => {
    const r = merge(JSON.stringify({
      networkName: '房间', hostname: 5, dhcp: 'yes', netCardMetricValue: 7, protocol: ['udp'], port: null,
      customListenerData: ['tcp://0.0.0.0:1', ''], unknownKey: 'x', constructor: 'x',
    }).slice(0, -1) + ',"__proto__":{"polluted":true}}')
    expect(r.ok).toBe(true)
    if (!r.ok) return
    expect(r.config).toEqual({ ...current(), networkName: '房间', netCardMetricValue: 7, protocol: ['udp'], customListenerData: 'tcp://0.0.0.0:1\n' })
    expect(Object.keys(r.config)).toEqual(Object.keys(defaultConfig()))
    expect(Object.getPrototypeOf(r.config)).toBe(Object.prototype)
  })

  it.each([
    [{ enableKcpProxy: true, enableQuicProxy: true }, false],
    [{ enableQuicProxy: true }, true],
  ])('QUIC proxy after %j: %s', (file, quic) => {
    const r = merge(file)
    expect(r.ok && r.config.enableQuicProxy).toBe(quic)
  })

  it('empties the listener text when the file has no listener list', () => {
    const r = merge({ networkName: 'x' })
    expect(r.ok && r.config.customListenerData).toBe('')
  })

  it('drops a leading byte-order mark', () => {
    const r = merge('\uFEFF{"networkName":"bom"}')
    expect(r.ok && r.config.networkName).toBe('bom')
  })

  it.each([
    ['not JSON', '{"networkName":'],
    ['not an object', '[1,2]'],
    ['a server list of another type', { serverUrl: 5 }],
    ['a server list of non-texts', { serverUrl: ['A', 3] }],
    ['listener lines that are no list', { customListenerData: 'tcp://0.0.0.0:1' }],
  ])('refuses %s', (_, file) => {
    expect(merge(file).ok).toBe(false)
  })
})
