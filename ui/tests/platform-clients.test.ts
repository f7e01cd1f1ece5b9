import { afterEach, describe, expect, it, vi } from 'vitest'
import type { IpcEvent, NativeBridge } from '~/platform/ipc'
import { convertFileSrc } from '~/platform/asset'
import { getMatches } from '~/platform/cli'
import * as fs from '~/platform/fs'
import { error as logError, frameLocation, log, LogLevel } from '~/platform/log'
import * as path from '~/platform/path'
import { Command, open } from '~/platform/shell'

// A bridge that records every call, answers from `answer` and lets the test deliver events.
function recordingBridge(answer: (name: string, args: unknown) => unknown = () => null) {
  const handlers = new Map<string, Set<(e: IpcEvent<unknown>) => void>>()
  const bridge: NativeBridge = {
    invoke: vi.fn(async (name: string, args: unknown) => answer(name, args)),
    listen: vi.fn((event, handler) => {
      if (!handlers.has(event)) handlers.set(event, new Set())
      handlers.get(event)!.add(handler)
      return () => handlers.get(event)!.delete(handler)
    }),
  }
  window.__ipc = bridge
  const emit = (event: string, payload: unknown) => handlers.get(event)?.forEach(h => h({ event, payload }))
  const listeners = (event: string) => handlers.get(event)?.size ?? 0
  return { bridge, emit, listeners }
}

afterEach(() => {
  delete window.__ipc
})

describe('argument shapes of the plug-in operations', () => {
  const R = fs.BaseDirectory.Resource
  const cases: [string, () => Promise<unknown>, string, unknown][] = [
    ['exists', () => fs.exists('lanvora/tool/ForceBindIP.exe', { baseDir: R }), 'fs:exists', { path: 'lanvora/tool/ForceBindIP.exe', baseDir: 'resource' }],
    ['mkdir', () => fs.mkdir('lanvora/config/', { baseDir: R, recursive: true }), 'fs:mkdir', { path: 'lanvora/config/', baseDir: 'resource', recursive: true }],
    ['writeTextFile', () => fs.writeTextFile('lanvora/config.json', '{}', { baseDir: R }), 'fs:write_text_file', { path: 'lanvora/config.json', contents: '{}', baseDir: 'resource' }],
    ['readDir', () => fs.readDir('lanvora/gameList/', { baseDir: R }), 'fs:read_dir', { path: 'lanvora/gameList/', baseDir: 'resource' }],
    ['remove', () => fs.remove('lanvora/config.json', { baseDir: R }), 'fs:remove', { path: 'lanvora/config.json', baseDir: 'resource' }],
    ['copyFile', () => fs.copyFile('/home/u/c.png', 'lanvora/gameList/1.png', { toPathBaseDir: R }), 'fs:copy_file', { fromPath: '/home/u/c.png', toPath: 'lanvora/gameList/1.png', toPathBaseDir: 'resource' }],
    ['rename', () => fs.rename('a', 'b', { oldPathBaseDir: R, newPathBaseDir: R }), 'fs:rename', { oldPath: 'a', newPath: 'b', oldPathBaseDir: 'resource', newPathBaseDir: 'resource' }],
    ['resourceDir', () => path.resourceDir(), 'path:resolve_directory', { directory: 'resource' }],
    ['join', () => path.join('/opt/app', 'lanvora/cache/'), 'path:join', { paths: ['/opt/app', 'lanvora/cache/'] }],
    ['getMatches', () => getMatches(), 'cli:cli_matches', {}],
    ['log', () => log(LogLevel.Info, 'scaleFactor 1.5'), 'log:log', { level: 3, message: 'scaleFactor 1.5' }],
    ['execute', () => Command.create('netsh', ['interface', 'ipv4', 'show', 'interface'], { encoding: 'gb2312' }).execute(), 'shell:execute', { program: 'netsh', args: ['interface', 'ipv4', 'show', 'interface'], encoding: 'gb2312' }],
    ['execute without encoding', () => Command.create('explorer', ['/opt/app/lanvora/']).execute(), 'shell:execute', { program: 'explorer', args: ['/opt/app/lanvora/'] }],
    ['open', () => open('https://example.org/'), 'shell:open', { path: 'https://example.org/' }],
  ]
  it.each(cases)('%s', async (_, run, name, args) => {
    const { bridge } = recordingBridge()
    await run()
    expect(bridge.invoke).toHaveBeenCalledWith(name, args)
  })

  it('readFile answers bytes', async () => {
    recordingBridge(() => [1, 2, 250])
    expect(await fs.readFile('lanvora/x', { baseDir: fs.BaseDirectory.Resource })).toEqual(new Uint8Array([1, 2, 250]))
  })

  it('a refusal reaches the caller as the native text', async () => {
    recordingBridge(() => Promise.reject('forbidden path: /home/u'))
    await expect(fs.readDir('/home/u')).rejects.toBe('forbidden path: /home/u')
  })
})

describe('spawn', () => {
  it('hands its own child events to the handlers, also those that came before the answer', async () => {
    let events!: ReturnType<typeof recordingBridge>
    events = recordingBridge(name => {
      if (name !== 'shell:spawn') return null
      // The child speaks before its start is answered, and another child speaks too.
      events.emit('shell-child', { pid: 7, kind: 'stdout', line: 'early' })
      events.emit('shell-child', { pid: 8, kind: 'stdout', line: 'not mine' })
      return { pid: 7 }
    })
    const out: string[] = []
    const err: string[] = []
    const close = vi.fn()
    const cmd = Command.create('ForceBindIP64', ['10.0.0.2', 'C:\\g.exe']).on('stdout', l => out.push(l)).on('stderr', l => err.push(l)).on('close', close)
    await expect(cmd.spawn()).resolves.toEqual({ pid: 7 })
    events.emit('shell-child', { pid: 7, kind: 'stderr', line: 'warn' })
    events.emit('shell-child', { pid: 8, kind: 'terminated', code: 1, signal: null })
    expect(close).not.toHaveBeenCalled()
    events.emit('shell-child', { pid: 7, kind: 'terminated', code: 0, signal: null })
    expect(out).toEqual(['early'])
    expect(err).toEqual(['warn'])
    expect(close).toHaveBeenCalledWith({ code: 0, signal: null })
    expect(events.listeners('shell-child')).toBe(0)
  })

  it('stops listening when the start is refused', async () => {
    const events = recordingBridge(() => Promise.reject('Scoped command ForceBindIP not found'))
    await expect(Command.create('ForceBindIP').spawn()).rejects.toBe('Scoped command ForceBindIP not found')
    expect(events.listeners('shell-child')).toBe(0)
  })
})

describe('log locations', () => {
  it.each([
    ['    at forwardConsole (lanvora://localhost/_nuxt/x.js:12:34)', 'forwardConsole@lanvora://localhost/_nuxt/x.js:12:34'],
    ['    at http://host/app.js:1:2', '<anonymous>@http://host/app.js:1:2'],
    ['    at async load (file:///a/b.ts:3:4)', 'load@file:///a/b.ts:3:4'],
    ['not a frame', undefined],
  ])('%s', (line, want) => {
    expect(frameLocation(line)).toBe(want)
  })

  it('a record names the code that made it', async () => {
    const { bridge } = recordingBridge()
    await logError('boom')
    const [name, args] = (bridge.invoke as ReturnType<typeof vi.fn>).mock.calls[0]!
    expect(name).toBe('log:log')
    expect(args.level).toBe(5)
    expect(args.message).toBe('boom')
    expect(args.location).toMatch(/platform-clients\.test\.ts:\d+:\d+$/)
  })
})

describe('asset addresses', () => {
  it('percent-encode the whole absolute path', () => {
    expect(convertFileSrc('/opt/game dir/\u5c01.png')).toBe('lanvora-asset://localhost/%2Fopt%2Fgame%20dir%2F%E5%B0%81.png')
  })
})
