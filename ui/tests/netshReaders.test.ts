import { describe, expect, it } from 'vitest'
import { readFirewallState, readInterfaceTable, runFailure } from '~/logic/netshReaders'

describe('readInterfaceTable', () => {
  const table = [
    '',
    'Idx     Met         MTU          状态                名称',
    '---  ----------  ----------  ------------  ---------------------------',
    '  1          75  4294967295  connected     Loopback Pseudo-Interface 1',
    ' 12          25        1500  connected     以太网',
    ' 17           1        1420  disconnected  lv game  2',
    '',
  ]
  it.each<[string, string, { index: string; metric: string; name: string }[]]>([
    ['line feeds', table.join('\n'), [
      { index: '1', metric: '75', name: 'Loopback Pseudo-Interface 1' },
      { index: '12', metric: '25', name: '以太网' },
      { index: '17', metric: '1', name: 'lv game 2' },
    ]],
    ['carriage returns and tabs', table.join('\r\n').replace(/  +/g, '\t'), [
      { index: '1', metric: '75', name: 'Loopback Pseudo-Interface 1' },
      { index: '12', metric: '25', name: '以太网' },
      { index: '17', metric: '1', name: 'lv game 2' },
    ]],
    ['names holding white space other than ASCII spaces and tabs', [
      ...table.slice(0, 3),
      ' 21           5        1500  connected     a\u3000b',
      ' 22           5        1500  connected     \u00a0lead\u2003 trail\u3000',
      ' 23           5        1500  connected     \u2028x\u00a0\u00a0y',
    ].join('\n'), [
      { index: '21', metric: '5', name: 'a\u3000b' },
      { index: '22', metric: '5', name: '\u00a0lead\u2003 trail\u3000' },
      { index: '23', metric: '5', name: '\u2028x\u00a0\u00a0y' },
    ]],
    ['only the heading', table.slice(0, 3).join('\n'), []],
    ['nothing', '', []],
  ])('%s', (_, stdout, rows) => {
    expect(readInterfaceTable(stdout).map(({ index, metric, name }) => ({ index, metric, name }))).toEqual(rows)
  })

  it('keeps MTU and state', () => {
    expect(readInterfaceTable(table.join('\n'))[2]).toEqual({ index: '17', metric: '1', MTU: '1420', status: 'disconnected', name: 'lv game 2' })
  })
})

describe('readFirewallState', () => {
  const profile = (heading: string, state: string) =>
    `${heading}\r\n----------------------------------------------------------------------\r\n状态                                  ${state}\r\n\r\n`
  const output = (domain: string, dedicated: string, pub: string, end = '确定。') =>
    `\r\n${profile('域配置文件 设置:', domain)}${profile('专用配置文件 设置:', dedicated)}${profile('公用配置文件 设置:', pub)}${end}\r\n\r\n`

  it.each<[string, string, { domain: boolean; public: boolean; dedicated: boolean }]>([
    ['domain and private on, public off', output('启用', '启用', '关闭'), { domain: true, public: false, dedicated: true }],
    ['all off', output('关闭', '关闭', '关闭'), { domain: false, public: false, dedicated: false }],
    ['all on, line feeds only', output('启用', '启用', '启用').replace(/\r/g, ''), { domain: true, public: true, dedicated: true }],
    ['another display language matches no heading', output('ON', 'ON', 'ON').replace(/域|专用|公用/g, 'X'), { domain: false, public: false, dedicated: false }],
  ])('%s', (_, stdout, state) => expect(readFirewallState(stdout)).toEqual(state))

  it('fails on a heading without a state line', () => {
    expect(() => readFirewallState('域配置文件 设置:\n----\n确定。\n')).toThrow()
  })
})

describe('runFailure', () => {
  it.each<[string, { code: number | null; stdout: string; stderr: string }, string | null]>([
    ['exit 0', { code: 0, stdout: 'ok', stderr: '' }, null],
    ['exit 126 with a reason', { code: 126, stdout: '', stderr: 'Error executing command as another user: Not authorized\n' }, 'Error executing command as another user: Not authorized'],
    ['exit 1 with output only', { code: 1, stdout: 'ERROR: not permitted\n', stderr: '' }, 'ERROR: not permitted'],
    ['exit 2 silently', { code: 2, stdout: '', stderr: '' }, 'exit code 2'],
    ['killed', { code: null, stdout: '', stderr: '' }, 'terminated by a signal'],
  ])('%s', (_, out, failure) => expect(runFailure(out)).toBe(failure))
})
