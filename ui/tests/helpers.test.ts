import { describe, expect, it } from 'vitest'
import { awaitTo, isValidFileName, latestWins, peerUrls, protocolList } from '~/logic/helpers'

describe('isValidFileName', () => {
  it.each([
    ['a', false], // one character: too short
    ['ab', true],
    ['ab.', false],
    ['ab ', false],
    ['.ab', true],
    [' ab', true],
    ['con', false],
    ['Com1', false],
    ['lpt9', false],
    ['COM0', true],
    ['con.txt', true],
    ['a:b', false],
    ['a?b', false],
    ['a\u0001b', false],
    ['a\u001fb', false],
    ['房间一', true],
    ['', false],
    ['x'.repeat(255), true],
    ['x'.repeat(256), false],
    ['房'.repeat(85), true], // 255 bytes
    ['房'.repeat(86), false],
    ['房'.repeat(100), false],
    ['😀'.repeat(63) + 'abc', true], // 255 bytes
    ['😀'.repeat(64), false],
  ])('%j → %s', (name, valid) => {
    expect(isValidFileName(name)).toBe(valid)
  })
})

describe('peerUrls and protocolList', () => {
  it('joins protocols outer, servers inner', () => {
    expect(peerUrls(['tcp', 'udp'], ['A', 'B'], '://')).toEqual(['tcp://A', 'tcp://B', 'udp://A', 'udp://B'])
    expect(peerUrls([], ['A'], '://')).toEqual([])
    expect(peerUrls(['tcp'], [], '://')).toEqual([])
  })

  it('gives a fresh list each time', () => {
    const a = protocolList()
    a.pop()
    expect(protocolList()).toEqual(['tcp', 'udp', 'ws', 'wss', 'srv', 'schema'])
  })
})

describe('awaitTo', () => {
  it.each([
    ['fulfilled', () => Promise.resolve(5), [null, 5]],
    ['rejected', () => Promise.reject('cancel'), ['cancel', undefined]],
  ])('%s', async (_, promise, pair) => {
    expect(await awaitTo(promise())).toEqual(pair)
  })

  it('never reads a reasonless rejection as success', async () => {
    const [err, value] = await awaitTo(Promise.reject(undefined))
    expect(err).toBeInstanceOf(Error)
    expect(value).toBeUndefined()
  })
})

describe('latestWins', () => {
  it('lets only the newest run write, whatever order the answers come in', () => {
    const begin = latestWins()
    const first = begin()
    const second = begin()
    expect([first(), second()]).toEqual([false, true])
    const third = begin()
    expect([second(), third()]).toEqual([false, true])
  })
})
