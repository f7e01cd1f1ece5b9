import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import IndexPage from '~/pages/index.vue'

function cliMatches(taskAutoStart: boolean) {
  return { args: { 'task-auto-start': { value: taskAutoStart, occurrences: taskAutoStart ? 1 : 0 } }, subcommand: null }
}

function mountWith(answer: (name: string) => Promise<unknown>) {
  const invoke = vi.fn(answer)
  window.__ipc = { invoke, listen: vi.fn(() => () => {}) }
  mount(IndexPage)
  return invoke
}

afterEach(() => {
  delete window.__ipc
  vi.restoreAllMocks()
})

describe('main page start-up', () => {
  it.each([
    ['started normally', cliMatches(false), ['cli:cli_matches', 'window:show', 'window:unminimize', 'window:set_focus']],
    ['started by the autostart task', cliMatches(true), ['cli:cli_matches']],
    ['no flag in the matches', { args: {}, subcommand: null }, ['cli:cli_matches', 'window:show', 'window:unminimize', 'window:set_focus']],
  ])('%s', async (_, matches, calls) => {
    const invoke = mountWith(name => Promise.resolve(name === 'cli:cli_matches' ? matches : null))
    await flushPromises()
    expect(invoke.mock.calls.map(c => c[0])).toEqual(calls)
  })

  it('logs a failed call instead of throwing', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const invoke = mountWith(name => name === 'window:show' ? Promise.reject('window not found') : Promise.resolve(cliMatches(false)))
    await flushPromises()
    expect(invoke.mock.calls.map(c => c[0])).toEqual(['cli:cli_matches', 'window:show'])
    expect(error).toHaveBeenCalledWith('window not found')
  })
})
