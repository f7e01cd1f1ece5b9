import { describe, expect, it } from 'vitest'
import type { LogPush } from '~/logic/coreLog'
import { classifyLogLine, HeldLog, isLogPush, logRows, wrapLine } from '~/logic/logLines'

describe('classifyLogLine', () => {
  it.each([
    ['the first line whatever it holds', 'ERROR at start', 0, 'primary'],
    ['a failure', 'Connection failed', 1, 'danger'],
    ['"err" inside a word', 'interrupted', 1, 'danger'],
    ['an exception', 'Uncaught EXCEPTION', 2, 'danger'],
    ['a warning', 'WARN something', 1, 'warning'],
    ['a new peer', 'new peer connection added', 3, 'primary'],
    ['a new peer with a warning', 'WARN new peer connection added', 3, 'warning'],
    ['a new peer with a failure', 'new peer connection added, fail later', 3, 'danger'],
    ['anything else', 'tun device ready. dev: lvgame', 4, 'info'],
    ['non-ASCII', '已连接 节点', 1, 'info'],
  ])('%s', (_, line, index, type) => {
    expect(classifyLogLine(line, index)).toBe(type)
  })
})

const push = (first: number, from: number, ...lines: string[]): LogPush => ({ first, from, lines })
const seqs = (h: HeldLog) => h.entries.map(e => `${e.seq}:${e.text}`)

describe('HeldLog', () => {
  it('takes the whole log, then only new lines, and skips lines it already holds', () => {
    const h = new HeldLog()
    expect(h.take(push(0, 0, 'a', '', 'b'))).toEqual({ changed: true })
    expect(h.take(push(0, 3))).toEqual({ changed: false })
    expect(h.take(push(0, 3, 'c'))).toEqual({ changed: true })
    // A window shown again is sent everything once more.
    expect(h.take(push(0, 0, 'a', '', 'b', 'c', 'd'))).toEqual({ changed: true })
    expect(seqs(h)).toEqual(['0:a', '1:', '2:b', '3:c', '4:d'])
    expect(h.shown().map(e => e.text)).toEqual(['a', 'b', 'c', 'd'])
    expect(h.text()).toBe('a\n\nb\nc\nd\n')
  })

  it('drops what the sender no longer holds: lines past the cap, a log emptied for a new run', () => {
    const h = new HeldLog()
    h.take(push(0, 0, 'a', 'b', 'c'))
    expect(h.take(push(1, 3, 'd'))).toEqual({ changed: true })
    expect(seqs(h)).toEqual(['1:b', '2:c', '3:d'])
    expect(h.take(push(4, 4))).toEqual({ changed: true })
    expect(h.entries).toEqual([])
    h.take(push(4, 4, 'echo'))
    expect(seqs(h)).toEqual(['4:echo'])
  })

  it('asks for lines it lacks and keeps what it has until they come', () => {
    const h = new HeldLog()
    expect(h.take(push(0, 5, 'f'))).toEqual({ changed: false, missingFrom: 0 })
    h.take(push(0, 0, 'a', 'b'))
    expect(h.take(push(0, 4, 'e'))).toEqual({ changed: false, missingFrom: 2 })
    expect(h.take(push(1, 2, 'c', 'd', 'e'))).toEqual({ changed: true })
    expect(seqs(h)).toEqual(['1:b', '2:c', '3:d', '4:e'])
  })

  it('starts over when the sender did (its numbers went back)', () => {
    const h = new HeldLog()
    h.take(push(0, 0, 'a', 'b', 'c'))
    expect(h.take(push(0, 0, 'x'))).toEqual({ changed: true })
    expect(seqs(h)).toEqual(['0:x'])
  })

  it.each([
    ['a push', push(0, 0, 'a'), true],
    ['the old whole text', 'a\nb\n', false],
    ['a line that is no text', { first: 0, from: 0, lines: [1] }, false],
    ['a fractional number', { first: 0.5, from: 0, lines: [] }, false],
    ['nothing', undefined, false],
  ])('isLogPush: %s', (_, value, ok) => {
    expect(isLogPush(value)).toBe(ok)
  })
})

describe('wrapLine', () => {
  // Letters 1 wide, CJK 2 wide.
  const widthOf = (ch: string) => (ch.codePointAt(0)! >= 0x1100 ? 2 : 1)

  it.each([
    ['a line that fits', 'abcd', 4, 0, ['abcd']],
    ['cut to the width, the later pieces narrower by the indent', 'abcdefghij', 4, 1, ['abcd', 'efg', 'hij']],
    ['wide characters', '节点ab节点', 4, 0, ['节点', 'ab节', '点']],
    ['a character wider than the room still moves on', '节节', 1, 0, ['节', '节']],
    ['an emoji stays whole', 'a😀b', 3, 0, ['a😀', 'b']],
    ['the empty line', '', 4, 0, ['']],
    ['cut after the last blank of the row, not inside a word', 'connect tcp://a.b:1 ok', 12, 0, ['connect ', 'tcp://a.b:1 ', 'ok']],
    ['a word longer than the row is cut at the edge', 'go abcdefgh', 4, 0, ['go ', 'abcd', 'efgh']],
    ['the carried word is measured against the indented room', 'ab cdef', 5, 2, ['ab ', 'cde', 'f']],
    ['leading blanks are no place to cut', '   abcdef', 4, 0, ['   a', 'bcde', 'f']],
    ['blanks running past the edge stay with their row', 'ab    cd', 4, 0, ['ab  ', '  cd']],
    ['CJK text without blanks is cut at the edge', '已连接节点 ok', 6, 0, ['已连接', '节点 ', 'ok']],
  ])('%s', (_, text, width, indent, pieces) => {
    expect(wrapLine(text, width, widthOf, indent)).toEqual(pieces)
  })
})

describe('logRows', () => {
  it('colours the first line primary and keys every piece by its line', () => {
    const h = new HeldLog()
    h.take(push(7, 7, 'Connection failed', 'WARN x', 'plain'))
    h.take(push(8, 10))
    const rows = logRows(h.shown(), e => (e.text === 'plain' ? ['pl', 'ain'] : [e.text]))
    expect(rows.map(r => [r.key, r.type, r.cont])).toEqual([
      ['8.0', 'primary', false],
      ['9.0', 'info', false],
      ['9.1', 'info', true],
    ])
  })
})
