import { describe, expect, it } from 'vitest'
import { forceBindArgs, forceBindFile, forceBindInputError, forceBindProgram, keptBindTarget, type AdapterEntry } from '~/logic/forceBind'

const GUID = '{4D36E972-E325-11CE-BFC1-08002BE10318}'

describe('ForceBindIP command line', () => {
  it.each<[string, string, boolean, string, string, [string, string[]]]>([
    ['32-bit, an address', '32', false, '10.126.126.2', 'C:/Games/game.exe', ['ForceBindIP', ['10.126.126.2', 'C:\\Games\\game.exe']]],
    ['64-bit, delayed, an adapter', '64', true, GUID, 'D:\\x\\y.exe', ['ForceBindIP64', ['-i', GUID, 'D:\\x\\y.exe']]],
    ['an unknown bit count is 64-bit', '', false, '10.0.0.1', 'a', ['ForceBindIP64', ['10.0.0.1', 'a']]],
  ])('%s', (_, bit, delay, target, file, [program, args]) => {
    expect(forceBindProgram(bit)).toBe(program)
    expect(forceBindArgs(delay, target, file)).toEqual(args)
  })

  it('expects the program file in lanvora/tool/ on Windows only', () => {
    expect(forceBindFile('ForceBindIP64', 'windows')).toBe('lanvora/tool/ForceBindIP64.exe')
    expect(forceBindFile('ForceBindIP64', 'linux')).toBeNull()
  })

  it.each([
    ['', 'a.exe', '请输入IP地址或者选择一个网卡'],
    ['10.0.0.1', '', '请选择一个执行文件'],
    ['10.0.0.1', 'a.exe', null],
  ])('%j and %j: %s', (target, file, error) => expect(forceBindInputError(target, file)).toBe(error))
})

describe('keptBindTarget', () => {
  const adapters: AdapterEntry[] = [[GUID, 'lvgame'], ['{00000000-0000-0000-0000-000000000000}', 'eth0']]
  it.each([
    [GUID, adapters, GUID],
    ['{11111111-1111-1111-1111-111111111111}', adapters, ''],
    [GUID, [], ''],
    ['10.126.126.2', [], '10.126.126.2'],
  ])('%s stays %j', (target, list, kept) => expect(keptBindTarget(target, list as AdapterEntry[])).toBe(kept))
})
