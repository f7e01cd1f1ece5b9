import { describe, expect, it } from 'vitest'
import { ipv4Copy } from '~/logic/addressCopy'
import { onServerSelectionChange, removeBasePeer } from '~/logic/serverSelection'

describe('onServerSelectionChange', () => {
  it.each<[string, string[], string[], object]>([
    ['a typed prefix moves to the protocols', ['a:1', 'TCP://host:1'], ['udp'],
      { serverUrl: ['a:1', 'host:1'], protocol: ['udp', 'tcp'], basePeers: ['a:1', 'host:1', 'b:1'] }],
    ['backslashes read as slashes', ['udp:\\\\host:2'], ['tcp'],
      { serverUrl: ['host:2'], protocol: ['tcp', 'udp'], basePeers: ['host:2', 'b:1'] }],
    ['wss is not ws', ['wss://h:3'], ['tcp'], { serverUrl: ['h:3'], protocol: ['tcp', 'wss'], basePeers: ['h:3', 'b:1'] }],
    ['noted in list order, without repeats', ['ws://x:1', 'tcp://y:1', 'tcp://z:1'], ['tcp'],
      { serverUrl: ['x:1', 'y:1', 'z:1'], protocol: ['tcp', 'ws'], basePeers: ['x:1', 'y:1', 'z:1', 'b:1'] }],
    ['an unknown scheme stays in the text', ['quic://q:1'], ['tcp'],
      { serverUrl: ['quic://q:1'], protocol: ['tcp'], basePeers: ['quic://q:1', 'b:1'] }],
  ])('%s', (_, serverUrl, protocol, result) => {
    expect(onServerSelectionChange({ serverUrl, protocol, basePeers: ['b:1'] })).toEqual(result)
  })
})

describe('removeBasePeer', () => {
  it.each<[string, string, string[], string[], object]>([
    ['the only selected server: the first remaining offer', 'a', ['a'], ['a', 'b', 'c'], { serverUrl: ['b'], basePeers: ['b', 'c'] }],
    ['an unselected offer', 'c', ['a'], ['a', 'b', 'c'], { serverUrl: ['a'], basePeers: ['a', 'b'] }],
    ['the last offer', 'a', ['a'], ['a'], { serverUrl: [], basePeers: [] }],
    ['not offered: nothing changes', 'z', ['z'], ['a'], { serverUrl: ['z'], basePeers: ['a'] }],
  ])('%s', (_, entry, serverUrl, basePeers, result) => {
    expect(removeBasePeer(entry, serverUrl, basePeers)).toEqual(result)
  })
})

describe('ipv4Copy', () => {
  it.each<[string, boolean, boolean, object]>([
    [' 10.0.0.1 ', false, true, { ok: true, text: '10.0.0.1', toast: '复制成功,联机后IP可能会变化' }],
    ['10.0.0.1', true, true, { ok: true, text: '10.0.0.1', toast: '复制成功' }],
    ['10.0.0.1', false, false, { ok: true, text: '10.0.0.1', toast: '复制成功' }],
    ['  ', true, true, { ok: false, message: '没有IPV4地址，无法复制' }],
  ])('%j started %s dhcp %s', (ipv4, isStart, dhcp, result) => {
    expect(ipv4Copy(ipv4, isStart, dhcp)).toEqual(result)
  })
})
