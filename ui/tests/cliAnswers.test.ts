import { describe, expect, it } from 'vitest'
import { fieldText, parseObjectList } from '~/logic/cliAnswers'

describe('fieldText', () => {
  const row = {
    hostname: '<b>host</b>',
    ipv4: '10.0.0.2',
    proxy_cidrs: ['192.168.1.0/24', '10.1.0.0/16'],
    cost: 3,
    none: null,
    nested: { a: 1 },
  }
  it.each([
    ['text as it is, markup included', 'hostname', '<b>host</b>'],
    ['a list joined by commas without spaces', 'proxy_cidrs', '192.168.1.0/24,10.1.0.0/16'],
    ['a number in decimal', 'cost', '3'],
    ['null', 'none', ''],
    ['a missing member', 'missing', ''],
    ['an object as JSON text', 'nested', '{"a":1}'],
  ])('%s', (_, prop, text) => {
    expect(fieldText(row, prop)).toBe(text)
  })
})

describe('parseObjectList', () => {
  it.each([
    ['a list of objects', '[{"a":1},{"b":2}]', [{ a: 1 }, { b: 2 }]],
    ['entries that are no objects left out', '[{"a":1},2,null,[3]]', [{ a: 1 }]],
    ['no JSON', 'not json', null],
    ['the empty text', '', null],
    ['JSON that is no list', '{"a":1}', null],
  ])('%s', (_, answer, rows) => {
    expect(parseObjectList(answer)).toEqual(rows)
  })
})
