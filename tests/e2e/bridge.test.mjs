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
})
