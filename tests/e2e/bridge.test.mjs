// What a page meets at the bridge: malformed calls fail alone, fetch() of the program's own files
// works in every window under the content-security policy, the embedded images are served, and
// the window-state operations answer.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { describe, test } from 'node:test'
import { waitFor } from './harness.mjs'
import { launcherSuite } from './suite.mjs'

describe('bridge', () => {
  const app = launcherSuite()

  test('calls whose arguments are no object reject, and the launcher goes on', async () => {
    const ops = ['window:set_size', 'window:set_position', 'window:show', 'dialog:open', 'dialog:save', 'menu:new',
      'tray:new', 'tray:set_menu', 'webview:create_webview_window', 'event:listen', 'event:emit_to', 'path:join',
      'fs:write_file', 'fs:read_dir', 'fs:mkdir', 'shell:execute', 'shell:open', 'clipboard:write_text', 'log:log',
      'cli:cli_matches', 'window-state:restore_state']
    for (const op of ops) {
      for (const [args, type] of [[null, 'null'], [[], 'array'], ['x', 'string']]) {
        assert.deepEqual(await app.main.invoke(op, args),
          { ok: false, value: `invalid args for command ${op}: expected an object, got ${type}` }, `${op} ${type}`)
      }
    }
    assert.equal(app.launcher.exited, null)
    assert.deepEqual(await app.main.invoke('get_exe_directory'), { ok: true, value: [app.folder.exe, app.folder.prog] })
    assert.equal((await app.main.invoke('window:is_visible', {})).ok, true)
  })

  // Fetches `url` in the page and answers what came back, or the rejection's name.
  const fetchIn = (page, url) => page.eval(`fetch(${JSON.stringify(url)}).then(
    async (r) => ({ status: r.status, type: r.headers.get('content-type'), size: (await r.arrayBuffer()).byteLength, url: r.url }),
    (e) => ({ error: e.name }))`)

  test('fetch() reads the program\'s own files, the embedded images among them', async () => {
    const png = fs.readFileSync(path.join(import.meta.dirname, '../../ui/public/default.png'))
    assert.deepEqual(await fetchIn(app.main, './default.png'),
      { status: 200, type: 'image/png', size: png.length, url: 'lanvora://localhost/default.png' })
    const ico = await fetchIn(app.main, '/favicon.ico')
    assert.equal(ico.type, 'image/x-icon')
    assert.equal(ico.size, fs.statSync(path.join(import.meta.dirname, '../../ui/public/favicon.ico')).size)
    const latest = await app.main.eval(`fetch('./__lanvora/builds/latest.json?' + Date.now()).then((r) => r.json())`)
    assert.equal(typeof latest.id, 'string')
    // A Request object takes the same way; an aborted call rejects as fetch() does.
    assert.equal(await app.main.eval(`fetch(new Request('./index.html')).then((r) => r.text()).then((t) => t.includes('__lanvora'))`), true)
    assert.equal(await app.main.eval(`(() => { const c = new AbortController(); const p = fetch('./index.html', { signal: c.signal });
      c.abort(); return p.then(() => 'answered', (e) => e.name) })()`), 'AbortError')
  })

  test('fetch() works in another window, and the policy still keeps other origins out', async () => {
    const seen = []
    const server = http.createServer((req, res) => { seen.push(req.url); res.end('{}') })
    await new Promise((r) => server.listen(0, '127.0.0.1', r))
    try {
      assert.equal((await app.main.invoke('webview:create_webview_window', {
        label: 'tool', options: { url: '#/tool', visible: false, parent: 'main' },
      })).ok, true)
      const tool = await app.launcher.page('tool')
      app.pages.push(tool)
      assert.equal((await fetchIn(tool, './default.png')).status, 200)
      assert.deepEqual(await fetchIn(tool, `http://127.0.0.1:${server.address().port}/x`), { error: 'TypeError' })
      assert.deepEqual(seen, [])
    } finally {
      server.close()
    }
  })

  test('the window-state operations name the file, save the sizes and restore them', async () => {
    assert.deepEqual(await app.main.invoke('window-state:filename'), { ok: true, value: '.window-state.json' })
    await app.main.invoke('window:set_size', { size: { width: 430, height: 390 } })
    await waitFor(async () => (await app.main.invoke('window:inner_size')).value.width === 430, { what: 'the new size' })
    assert.deepEqual(await app.main.invoke('window-state:save_window_state', { flags: 1 }), { ok: true, value: null })
    const file = path.join(app.folder.env.XDG_CONFIG_HOME, 'net.lanvora.game/.window-state.json')
    assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')).main, { width: 430, height: 390 })
    await app.main.invoke('window:set_size', { size: { width: 440, height: 400 } })
    await waitFor(async () => (await app.main.invoke('window:inner_size')).value.width === 440, { what: 'the other size' })
    assert.deepEqual(await app.main.invoke('window-state:restore_state', { label: 'main', flags: 1 }), { ok: true, value: null })
    await waitFor(async () => (await app.main.invoke('window:inner_size')).value.width === 430, { what: 'the saved size' })
    assert.deepEqual(await app.main.invoke('window-state:restore_state', { label: 'nowhere', flags: 1 }),
      { ok: false, value: 'window not found: nowhere' })
  })

  // Opens (or finds) the hidden child window `label` on route `route` and answers its page.
  async function child(label, route) {
    if (!(await app.main.invoke('window:get_all_windows')).value.includes(label)) {
      assert.equal((await app.main.invoke('webview:create_webview_window', {
        label, options: { url: `#/${route}`, visible: false, parent: 'main' },
      })).ok, true)
    }
    const page = await app.launcher.page(route)
    app.pages.push(page)
    return page
  }

  // Records the names of the events that reach the page over its channel, listened for or not.
  const spy = (page) => page.eval(`(() => {
    const t = qt.webChannelTransport, on = t.onmessage
    window.__arrived = []
    t.onmessage = (m) => {
      const d = typeof m.data === 'string' ? JSON.parse(m.data) : m.data
      if (d.type === 1 && Array.isArray(d.args) && typeof d.args[0] === 'string') window.__arrived.push(d.args[0])
      on(m)
    }
    return true
  })()`)
  const arrived = (page, name) => page.eval(`window.__arrived.filter((n) => n === ${JSON.stringify(name)}).length`)
  // Emits `name`, then a mark that `page` listens for: events reach a page in their order, so once
  // the mark is there, whatever `name` brought has arrived too.
  async function emitAndSettle(from, page, name, payload) {
    await page.eval(`window.__marks = window.__marks || 0; window.__offMark?.();
      window.__offMark = window.__ipc.listen('probe-mark', () => { window.__marks++ }); true`)
    const before = await page.eval('window.__marks')
    assert.equal((await from.invoke('event:emit', { event: name, payload })).ok, true)
    assert.equal((await from.invoke('event:emit', { event: 'probe-mark' })).ok, true)
    await waitFor(() => page.eval(`window.__marks > ${before}`), { what: 'the mark' })
  }

  test('an event reaches only the pages that listen for it, until they stop or reload', async () => {
    const tool = await child('tool', 'tool')
    await spy(app.main)
    await spy(tool)
    await app.main.eval(`window.__got = []; window.__off = window.__ipc.listen('probe', (e) => window.__got.push(e.payload)); true`)
    await emitAndSettle(tool, tool, 'probe', 1)
    assert.equal((await tool.invoke('event:emit_to', { target: 'main', event: 'probe', payload: 2 })).ok, true)
    await waitFor(async () => (await app.main.eval('window.__got')).length === 2, { what: 'both events in main' })
    assert.deepEqual(await app.main.eval('window.__got'), [1, 2])
    assert.equal(await arrived(tool, 'probe'), 0, 'the page without a listener got the event')
    // emit_to a window that does not listen sends nothing either.
    assert.equal((await app.main.invoke('event:emit_to', { target: 'tool', event: 'probe', payload: 3 })).ok, true)
    await emitAndSettle(app.main, tool, 'unheard', 0)
    assert.equal(await arrived(tool, 'probe'), 0)

    await app.main.eval('window.__off(); true')
    await emitAndSettle(tool, app.main, 'probe', 4)
    assert.equal(await arrived(app.main, 'probe'), 2, 'a removed listener still got the event')

    // A reload drops what the old document listened for.
    await tool.eval(`window.__ipc.listen('probe', () => {}); true`)
    await emitAndSettle(app.main, tool, 'probe', 5)
    assert.equal(await arrived(tool, 'probe'), 1)
    await tool.eval('location.reload(); true')
    await waitFor(() => tool.eval('typeof window.__ipc === "object" && !window.__arrived'), { what: 'the reloaded tool page' })
    await spy(tool)
    await emitAndSettle(app.main, tool, 'probe', 6)
    assert.equal(await arrived(tool, 'probe'), 0, 'the reloaded page got what its old document listened for')
  })

  test('a child window opened again sets its bridge up once', async () => {
    for (let round = 0; round < 2; round++) {
      const page = await child('member', 'member')
      assert.equal(await page.eval('window.__ipcWindow.label'), 'member')
      assert.equal((await app.main.invoke('window:destroy', { label: 'member' })).ok, true)
      await waitFor(async () => !(await app.main.invoke('window:get_all_windows')).value.includes('member'), { what: 'the closed window' })
    }
    await child('member', 'member')
    assert.equal(await (await child('nodes', 'nodesList')).eval('window.__ipcWindow.label'), 'nodes')
    assert.doesNotMatch(app.launcher.output, /Cannot redefine property/)
  })
})
