import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { consoleMessage } from '~/logic/consoleMessage'
import { forwardConsoleToLog } from '~/composables/consoleLog'
import { fakeBridge } from './mountPage'

describe('consoleMessage', () => {
  const loop: Record<string, unknown> = { a: 1 }
  loop.self = loop
  it.each([
    [['scaleFactor', 1.5], 'scaleFactor 1.5'],
    [['文本', { a: [1, 'x'] }, null, true], '文本 {"a":[1,"x"]} null true'],
    [[new Error('boom')], '{}'], // an error's fields are not enumerable
    [[loop], '[object Object]'],
    [[undefined, 10n], 'undefined 10'],
    [[], ''],
  ])('%o → %j', (args, text) => {
    expect(consoleMessage(args)).toBe(text)
  })
})

describe('forwardConsoleToLog', () => {
  const own = { log: vi.fn(), debug: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn(), table: vi.fn() }
  const saved = { ...console }
  beforeAll(() => {
    Object.assign(console, own)
    forwardConsoleToLog()
    forwardConsoleToLog() // a second install forwards nothing twice
  })
  afterAll(() => Object.assign(console, saved))

  it('passes each call to the web view\'s console, then to the log at its level', async () => {
    const ipc = fakeBridge()
    console.log('scaleFactor', 1.5)
    console.debug('d')
    console.info('i')
    console.warn('w')
    console.error(new Error('e'))
    console.table([1])
    await Promise.resolve()
    expect(own.log).toHaveBeenCalledWith('scaleFactor', 1.5)
    expect(own.table).toHaveBeenCalledWith([1])
    const records = ipc.argsOf('log:log')
    expect(records.map(r => [r.level, r.message])).toEqual([[3, 'scaleFactor 1.5'], [2, 'd'], [3, 'i'], [4, 'w'], [5, '{}']])
    expect(records[0].location).toMatch(/@.*consoleLog\.ts:\d+:\d+$/)
  })

  it('swallows a failed send without logging again', async () => {
    fakeBridge({ 'log:log': new Error('log failed') })
    console.error('x')
    await new Promise(r => setTimeout(r, 0))
    expect(own.error).toHaveBeenLastCalledWith('x')
  })
})
