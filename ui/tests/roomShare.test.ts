import { describe, expect, it } from 'vitest'
import {
  ROOM_SHARE_KEYS,
  ShareDecodeError,
  decodeShared,
  encodeShared,
  forgivingBase64Decode,
  importedRoom,
  roomShareText,
  savedRoomContent,
  savedRoomPatch,
} from '~/logic/roomShare'
import { DEFAULT_RELAY_SERVERS, defaultState } from '~/logic/settings'

// Made with Python's json, urllib.parse.quote (safe "-_.!~*'()") and base64.
const SAMPLE = { a: '房 x', k: "-_.!~*'()" }
const SAMPLE_TEXT = 'JTdCJTIyYSUyMiUzQSUyMiVFNiU4OCVCRiUyMHglMjIlMkMlMjJrJTIyJTNBJTIyLV8uIX4qJygpJTIyJTdE'

const b64 = (ascii: string) => btoa(ascii)

describe('share encoding', () => {
  it('writes compact JSON, percent-encoded, in standard Base64', () => {
    expect(encodeShared(SAMPLE)).toBe(SAMPLE_TEXT)
    expect(decodeShared(SAMPLE_TEXT)).toEqual(SAMPLE)
  })

  it('encodes the default settings with the 29 shared keys in order', () => {
    const text = roomShareText(defaultState().config)
    const decoded = decodeShared(text) as { config: Record<string, unknown> }
    expect(Object.keys(decoded)).toEqual(['config'])
    expect(Object.keys(decoded.config)).toEqual([...ROOM_SHARE_KEYS])
    expect(decoded.config.serverUrl).toEqual([DEFAULT_RELAY_SERVERS[0]])
    expect(decoded.config.networkPassword).toBe('')
    expect(atob(text)).not.toMatch(/[\s]/)
  })

  it.each([
    ['line breaks as pasted from a chat', SAMPLE_TEXT.replace(/(.{20})/g, '$1\r\n ')],
    ['closing "=" signs missing', encodeShared({ a: 1 }).replace(/=+$/, '')],
    ['tabs and form feeds', `\t${SAMPLE_TEXT}\f`],
  ])('decodes with %s', (_, text) => {
    expect(decodeShared(text)).toEqual(decodeShared(text.replace(/\s/g, '')))
  })

  it.each([
    ['not Base64', '这不是分享文本', '不是Base64编码的文本'],
    ['a stray "="', 'YW=Jj', '不是Base64编码的文本'],
    ['three "=" signs', 'YQ===', '不是Base64编码的文本'],
    ['one character too many', 'YWJjZ', '不是Base64编码的文本'],
    ['a malformed percent sequence', b64('%7B%22a%22%3A%22%E6%88%22%7D'), '百分号编码有误'],
    ['a bad percent escape', b64('%ZZ'), '百分号编码有误'],
    ['bytes that are no UTF-8', btoa('\xff\xfe'), '内容不是UTF-8文本'],
    ['no JSON', b64('not%20json'), '内容不是JSON'],
    ['the empty text', '', '内容为空'],
    ['only white space', ' \n\t', '内容为空'],
  ])('refuses %s, saying why', (_, text, reason) => {
    expect(() => decodeShared(text)).toThrow(new ShareDecodeError(reason))
  })

  it('decodes forgiving Base64 to the same bytes as the strict form', () => {
    expect(Array.from(forgivingBase64Decode('/+8A'))).toEqual([0xff, 0xef, 0x00])
    expect(Array.from(forgivingBase64Decode('YQ'))).toEqual([0x61])
  })
})

describe('importedRoom', () => {
  const peers = ['offered:11010', 'b:1']
  it.each([
    ['shared settings of matching types', { networkName: '房间', dhcp: false, netCardMetricValue: 5, protocol: ['udp'] },
      { networkName: '房间', dhcp: false, netCardMetricValue: 5, protocol: ['udp'], serverUrl: [] }],
    ['unshared settings and unknown keys ignored',
      { networkName: 'n', ipv4: '10.0.0.9', hostname: 'h', proxyNetworks: '0.0.0.0/0', enablExitNode: true, noTun: true, useSmoltcp: true, autoStart: true, portForwardData: 'x', evil: 1, __proto__x: 2 },
      { networkName: 'n', serverUrl: [] }],
    ['wrong types ignored',
      { networkName: 5, dhcp: 'false', netCardMetricValue: '3', protocol: 'tcp', customListenerData: ['a'], compression: null, port: 11010, disbleP2p: 1 },
      { serverUrl: [] }],
    ['a list with an entry of another type ignored', { protocol: ['tcp', 1] }, { serverUrl: [] }],
    ['a non-finite metric ignored', { netCardMetricValue: Number.NaN }, { serverUrl: [] }],
    ['a server list kept', { serverUrl: ['a:1', 'b:1'] }, { serverUrl: ['a:1', 'b:1'] }],
    ['servers in one text split at commas', { serverUrl: 'a:1,c:2' }, { serverUrl: ['a:1', 'c:2'] }],
    ['a server list of another type keeps the selection', { serverUrl: 7, networkName: 'n' }, { networkName: 'n' }],
    ['no server list empties the selection', { networkName: 'n' }, { networkName: 'n', serverUrl: [] }],
  ])('%s', (_, config, expected) => {
    expect(importedRoom({ config }, peers).config).toEqual(expected)
  })

  it('puts the selected servers first among the offered ones, without blanks or repeats', () => {
    expect(importedRoom({ config: { serverUrl: 'a:1,, ,b:1' } }, peers).basePeers).toEqual(['a:1', 'b:1', 'offered:11010'])
    expect(importedRoom({ config: {} }, peers).basePeers).toEqual(peers)
  })

  it.each([
    ['no config', { other: {} }],
    ['a config that is no object', { config: 'x' }],
    ['no object at all', ['config']],
  ])('refuses a text with %s', (_, shared) => {
    expect(() => importedRoom(shared, peers)).toThrow(new ShareDecodeError('没有联机配置(config)'))
  })

  it('takes what a share text of the default settings carries', () => {
    const shared = decodeShared(roomShareText(defaultState().config))
    const { config } = importedRoom(shared, [])
    expect(Object.keys(config).sort()).toEqual([...ROOM_SHARE_KEYS].sort())
  })
})

describe('saved-room file', () => {
  const protect = (s: string) => (s ? `P(${s})` : '')
  const restore = (s: string) => s.replace(/^P\((.*)\)$/, '$1')

  function roomState() {
    const s = defaultState()
    s.config.networkName = '房间A'
    s.config.networkPassword = 'secret-1'
    s.serverConfig.privateNetworkPassword = 'secret-2'
    s.basePeers = ['x:1']
    s.gameList = [{ id: '1', name: '游戏', exePath: '/g', showImg: '' }]
    return s
  }

  it('holds the whole state in store order with the passwords protected', () => {
    const content = savedRoomContent(roomState(), protect)
    expect(content).toMatch(/^[A-Za-z0-9+/]+=*$/)
    const saved = decodeShared(content) as Record<string, any>
    expect(Object.keys(saved)).toEqual(Object.keys(defaultState()))
    expect(saved.config.networkPassword).toBe('P(secret-1)')
    expect(saved.serverConfig.privateNetworkPassword).toBe('P(secret-2)')
    expect(JSON.stringify(saved)).not.toMatch(/"secret-\d"/)
  })

  it('restores every setting it holds, passwords in clear', () => {
    const patch = savedRoomPatch(decodeShared(savedRoomContent(roomState(), protect)), restore)
    expect(patch).toEqual(roomState())
  })

  it('takes a password held in clear unchanged', () => {
    const patch = savedRoomPatch({ config: { networkPassword: 'plain' } }, restore)
    expect(patch).toEqual({ config: { networkPassword: 'plain' } })
  })

  it.each([
    ['keys that are no settings', { evil: 1, config: { extra: true } }, { config: {} }],
    ['settings of another type', { theme: 'yes', basePeers: 'a:1', config: { dhcp: 1 }, serverConfig: { port: 11010 } }, { config: {}, serverConfig: {} }],
    ['a group that is no object', { config: 'x', serverConfig: [] }, {}],
    ['a game entry without its fields', { gameList: [{ id: '1' }] }, {}],
    ['game entries cut to their fields', { gameList: [{ id: '1', name: 'n', exePath: 'e', showImg: 's', more: 'x' }] },
      { gameList: [{ id: '1', name: 'n', exePath: 'e', showImg: 's' }] }],
    ['settings missing from the file left out', { cidrEnable: true }, { cidrEnable: true }],
  ])('ignores %s', (_, saved, patch) => {
    expect(savedRoomPatch(saved, restore)).toEqual(patch)
  })

  it.each([['a list', []], ['a text', 'x'], ['null', null]])('refuses %s', (_, saved) => {
    expect(() => savedRoomPatch(saved, restore)).toThrow()
  })
})
