import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { awaitTo, isValidFileName, makeDebouncer, peerUrls, protocolList } from '~/core/helpers'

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

describe('makeDebouncer', () => {
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => vi.useRealTimers())

  it('runs only the last function, once the delay passes without a further call', () => {
    const debounce = makeDebouncer(600)
    const first = vi.fn()
    const second = vi.fn()
    debounce(first)
    vi.advanceTimersByTime(500)
    debounce(second)
    vi.advanceTimersByTime(599)
    expect(second).not.toHaveBeenCalled()
    vi.advanceTimersByTime(1)
    expect(first).not.toHaveBeenCalled()
    expect(second).toHaveBeenCalledTimes(1)
    vi.advanceTimersByTime(5000)
    expect(second).toHaveBeenCalledTimes(1)
  })

  it('cancel drops the pending run', () => {
    const debounce = makeDebouncer(600)
    const fn = vi.fn()
    debounce(fn)
    debounce.cancel()
    vi.advanceTimersByTime(1000)
    expect(fn).not.toHaveBeenCalled()
  })
})
