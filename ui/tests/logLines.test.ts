import { describe, expect, it } from 'vitest'
import { classifyLogLine, splitLogLines } from '~/core/logLines'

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

describe('splitLogLines', () => {
  it.each([
    ['blank lines left out, the rest numbered', 'a\n   \nb\n', [['a-0', 'a', 'primary'], ['b-1', 'b', 'info']]],
    ['white space inside a line kept', '  x \n\n\tWARN y', [['  x -0', '  x ', 'primary'], ['\tWARN y-1', '\tWARN y', 'warning']]],
    ['equal lines are two entries', 'echo\nsame\nsame', [['echo-0', 'echo', 'primary'], ['same-1', 'same', 'info'], ['same-2', 'same', 'info']]],
    ['the empty text', '', []],
  ])('%s', (_, text, expected) => {
    expect(splitLogLines(text).map(e => [e.id, e.text, e.type])).toEqual(expected)
  })
})
