import { describe, expect, it } from 'vitest'
import { addressOpenFailure, folderOpenFailure, openFailureReason } from '~/logic/openFailure'

describe('why an open failed, in one line', () => {
  it.each<[string, Parameters<typeof openFailureReason>[0], string]>([
    ['no program for it', { code: 3 }, '没有可以打开它的程序'],
    ['missing', { code: 2 }, '文件或目录不存在'],
    ['the program failed', { code: 4 }, '打开它的程序出错'],
    ['an unknown code', { code: 9 }, '打开程序退出码 9'],
    ['a signal', { code: null, signal: 15 }, '打开程序被信号 15 结束'],
    ['the plug-in naming the code', { error: 'xdg-open exited with code 3' }, '没有可以打开它的程序'],
    ['the plug-in naming the signal', { error: 'xdg-open was ended by signal 9' }, '打开程序被信号 9 结束'],
    ['no opener', { error: 'xdg-open: No such file or directory (os error 2)' }, '系统中没有打开程序 xdg-open'],
    ['another error: its first line only', { error: 'refused\nmore\nlines' }, 'refused'],
    ['nothing known', { error: '' }, '未知原因'],
  ])('%s', (_, end, reason) => expect(openFailureReason(end)).toBe(reason))

  it('names the folder or the address', () => {
    expect(folderOpenFailure('/p/lanvora/logs/', { code: 2 })).toBe('无法打开目录 /p/lanvora/logs/: 目录不存在')
    expect(addressOpenFailure('https://x.invalid/', { code: 3 })).toBe('无法打开 https://x.invalid/: 没有可以打开它的程序')
  })
})
