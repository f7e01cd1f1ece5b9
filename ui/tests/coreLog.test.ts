import { describe, expect, it } from 'vitest'
import { LogFeed, LogRing, lineMasker, MASK } from '~/logic/coreLog'

const filled = (n: number, capacity?: number) => {
  const ring = new LogRing(capacity)
  for (let i = 1; i <= n; i++) ring.push(`line ${i}`)
  return ring
}

describe('LogRing', () => {
  it('keeps the newest 1,000 lines, numbered from 0, empty lines included', () => {
    const ring = filled(1001)
    expect([ring.size, ring.first, ring.next]).toEqual([1000, 1, 1001])
    expect(ring.linesFrom(0)[0]).toBe('line 2')
    expect(ring.linesFrom(0).at(-1)).toBe('line 1001')
    ring.push('')
    expect(ring.linesFrom(1000)).toEqual(['line 1001', ''])
    expect(ring.first).toBe(2)
  })

  it('reads the text with a line feed after every line, across the wrap-around', () => {
    const ring = filled(5, 3)
    expect(ring.text()).toBe('line 3\nline 4\nline 5\n')
    expect(new LogRing().text()).toBe('')
  })

  it('numbers on after an emptying, so older lines can be told apart', () => {
    const ring = filled(4)
    ring.clear()
    expect([ring.size, ring.first, ring.next, ring.linesFrom(0)]).toEqual([0, 4, 4, []])
    ring.push('new')
    expect(ring.pushFrom(0)).toEqual({ first: 4, from: 4, lines: ['new'] })
  })
})

describe('LogFeed', () => {
  it('sends the whole ring first, then only what was added, and again all after a rewind', () => {
    const ring = filled(3)
    const feed = new LogFeed(ring)
    expect(feed.take()).toEqual({ first: 0, from: 0, lines: ['line 1', 'line 2', 'line 3'] })
    expect(feed.take()).toEqual({ first: 0, from: 3, lines: [] })
    ring.push('line 4')
    expect(feed.take()).toEqual({ first: 0, from: 3, lines: ['line 4'] })
    feed.rewind(2)
    expect(feed.take().lines).toEqual(['line 3', 'line 4'])
    feed.rewind()
    expect(feed.take().lines).toHaveLength(4)
  })

  it('starts from the oldest line held when the lines asked for are gone', () => {
    const ring = filled(10, 4)
    const feed = new LogFeed(ring)
    feed.rewind(2)
    expect(feed.take()).toEqual({ first: 6, from: 6, lines: ['line 7', 'line 8', 'line 9', 'line 10'] })
  })
})

describe('lineMasker', () => {
  const client = ['-d', '--network-name', 'room', '--network-secret', 'e', '--hostname', 'peer-e']
  const server = ['-l', '11010', '--network-name', 'mine', '--network-secret', 'pa ss', '--relay-network-whitelist']
  const configStart = ['-c', '/p/lanvora/config/a.toml']

  it.each<[string, readonly string[], string, string]>([
    ['the client echo', client, client.join(' '), `-d --network-name room --network-secret ${MASK} --hostname peer-e`],
    ['the relay-server echo', server, server.join(' '), `-l 11010 --network-name mine --network-secret ${MASK} --relay-network-whitelist`],
    ['a short password inside other words', client, 'new peer connection added', 'new peer connection added'],
    ['an error line holding the letters', client, 'Error: peer refused', 'Error: peer refused'],
    ['a printed configuration', client, 'network_secret = "e"', `network_secret = "${MASK}"`],
    ['single quotes, a configuration-file start', configStart, "network_secret = 'xyz'", `network_secret = '${MASK}'`],
    ['an escaped quote inside', configStart, 'network_secret = "a\\"b" # end', `network_secret = "${MASK}" # end`],
    ['JSON', configStart, '{"network_secret": "xyz", "x": 1}', `{"network_secret": "${MASK}", "x": 1}`],
    ['a debug print', configStart, 'network_secret: Some("a b"), name: x', `network_secret: Some("${MASK}"), name: x`],
    ['an unquoted value', configStart, 'network_secret: xyz', `network_secret: ${MASK}`],
    ['the flag in another line', client, 'args: --network-secret e --x', `args: --network-secret ${MASK} --x`],
    ['a password with a space in another line', server, 'restart with --network-secret pa ss now', `restart with --network-secret ${MASK} now`],
    ['the flag with "="', configStart, 'run --network-secret=xyz', `run --network-secret=${MASK}`],
    ['a run without password', ['-d', '--network-name', 'room'], '-d --network-name room', '-d --network-name room'],
    ['a flag at the end without value', ['--network-secret'], '--network-secret', '--network-secret'],
    ['an empty line', client, '', ''],
  ])('%s', (_, args, line, kept) => {
    expect(lineMasker(args)(line)).toBe(kept)
  })

  it('uses a fixed mask whatever the password length', () => {
    const long = ['--network-secret', 'x'.repeat(40)]
    expect(lineMasker(long)(long.join(' '))).toBe(`--network-secret ${MASK}`)
  })
})
