// The page's side of the bridge (src/framework/qt/bridge.js), run against a stand-in for the
// toolkit's web channel: what the native side receives, in which order, and what the page gets.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it, vi } from 'vitest'

const SOURCE = readFileSync(join(__dirname, '..', '..', 'src', 'framework', 'qt', 'bridge.js'), 'utf8')
const ORIGIN = 'https://app.test'

type Signal = { connect(fn: (...args: never[]) => void): void }
interface Ipc {
  invoke(name: string, args?: unknown): Promise<unknown>
  listen(event: string, handler: (e: { event: string, payload: unknown }) => void): () => void
}

// The native object of the channel: records the calls, answers through `respond` and `emit`.
function nativeSide() {
  const calls: unknown[][] = []
  const slots: Record<string, (...args: never[]) => void> = {}
  const signal = (name: string): Signal => ({ connect: (fn) => { slots[name] = fn } })
  const object = {
    invoke: (id: number, name: string, text: string, bytes: boolean) => calls.push(['invoke', id, name, text, bytes]),
    hear: (event: string) => calls.push(['hear', event]),
    unhear: (event: string) => calls.push(['unhear', event]),
    documentStarted: () => calls.push(['documentStarted']),
    response: signal('response'),
    event: signal('event'),
  }
  return {
    calls,
    object,
    respond: (id: number, ok: boolean, json: string) => (slots.response as (i: number, o: boolean, j: string) => void)(id, ok, json),
    emit: (name: string, payload: string) => (slots.event as (n: string, p: string) => void)(name, payload),
  }
}

// Runs the script in a page of `origin`; the channel comes up when `connect()` is called.
function load(origin = ORIGIN) {
  const native = nativeSide()
  let connect = () => {}
  const QWebChannel = function (_transport: unknown, ready: (c: { objects: { ipc: unknown } }) => void) {
    connect = () => ready({ objects: { ipc: native.object } })
  }
  const nativeFetch = vi.fn(async () => new Response('outside'))
  const sent: { method: string, url: string }[] = []
  class FakeXhr {
    status = 200
    statusText = 'OK'
    response = new TextEncoder().encode('own').buffer
    responseURL = ''
    responseType = ''
    withCredentials = false
    onload = () => {}
    onerror = () => {}
    ontimeout = () => {}
    onabort = () => {}
    private method = ''
    private url = ''
    open(method: string, url: string) { this.method = method; this.url = url }
    setRequestHeader() {}
    getAllResponseHeaders() { return 'content-type: text/plain\r\n' }
    abort() { this.onabort() }
    send() { sent.push({ method: this.method, url: this.url }); this.onload() }
  }
  const window = { location: { origin }, fetch: nativeFetch } as Record<string, unknown>
  const run = () => new Function('window', 'QWebChannel', 'qt', 'XMLHttpRequest', SOURCE.replaceAll('%ORIGIN%', ORIGIN))(
    window, QWebChannel, { webChannelTransport: {} }, FakeXhr)
  run()
  return { window, native, connect: () => connect(), run, nativeFetch, sent, ipc: () => window.__ipc as Ipc }
}

describe('bridge script', () => {
  it('holds calls and listen notes made before the channel is up, and sends them in order', async () => {
    const page = load()
    const answer = page.ipc().invoke('plugin:fs|read', { path: '/x' })
    page.ipc().listen('probe', () => {})
    page.ipc().invoke('second')
    expect(page.native.calls).toEqual([])
    page.connect()
    expect(page.native.calls).toEqual([
      ['documentStarted'],
      ['invoke', 1, 'plugin:fs|read', '{"path":"/x"}', false],
      ['hear', 'probe'],
      ['invoke', 2, 'second', '{}', false],
    ])
    page.native.respond(1, true, '{"ok":1}')
    await expect(answer).resolves.toEqual({ ok: 1 })
  })

  it('sends bytes as base64 and settles each call once, by its own answer', async () => {
    const page = load()
    page.connect()
    const bytes = page.ipc().invoke('write', new Uint8Array([0, 255, 65]))
    const refused = page.ipc().invoke('other')
    expect(page.native.calls.slice(1)).toEqual([['invoke', 1, 'write', 'AP9B', true], ['invoke', 2, 'other', '{}', false]])
    page.native.respond(2, false, '"refused"')
    page.native.respond(1, true, '')
    page.native.respond(1, false, '"late"')
    await expect(bytes).resolves.toBeNull()
    await expect(refused).rejects.toBe('refused')
  })

  it('tells the native side of the first listener and of the last one gone, and delivers to every handler', () => {
    const page = load()
    page.connect()
    const got: unknown[] = []
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {})
    const offThrowing = page.ipc().listen('probe', () => { throw new Error('handler fault') })
    const off = page.ipc().listen('probe', e => got.push(e))
    page.native.emit('probe', '{"n":1}')
    page.native.emit('other', '1')
    expect(got).toEqual([{ event: 'probe', payload: { n: 1 } }])
    expect(errors).toHaveBeenCalledOnce()
    offThrowing()
    off()
    off()
    page.native.emit('probe', '')
    expect(got).toHaveLength(1)
    expect(page.native.calls.slice(1)).toEqual([['hear', 'probe'], ['unhear', 'probe']])
    errors.mockRestore()
  })

  it('is defined once, and only in pages of the program\'s origin', () => {
    const page = load()
    const first = page.ipc()
    expect(() => page.run()).not.toThrow()
    expect(page.ipc()).toBe(first)
    expect(Object.isFrozen(first)).toBe(true)
    expect(load('https://elsewhere.test').window.__ipc).toBeUndefined()
  })

  it('answers fetch() of the program\'s own files through XHR and leaves other origins to fetch itself', async () => {
    const page = load()
    const fetch = page.window.fetch as typeof globalThis.fetch
    const own = await fetch(`${ORIGIN}/default.png`)
    expect(page.sent).toEqual([{ method: 'GET', url: `${ORIGIN}/default.png` }])
    expect([own.status, own.headers.get('content-type'), own.url, await own.text()]).toEqual([200, 'text/plain', `${ORIGIN}/default.png`, 'own'])
    expect(await (await fetch('https://outside.test/x')).text()).toBe('outside')
    expect(page.nativeFetch).toHaveBeenCalledOnce()
    const stopped = new AbortController()
    stopped.abort()
    await expect(fetch(`${ORIGIN}/x`, { signal: stopped.signal })).rejects.toMatchObject({ name: 'AbortError' })
  })
})
