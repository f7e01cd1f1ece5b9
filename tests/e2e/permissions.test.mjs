// The interface's grant as the pages meet it: windows and events between them, the file-system
// scope, the shell's program list, and a window whose label the grant does not name.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { describe, test } from 'node:test'
import { untilStartedUp, waitFor } from './harness.mjs'
import { launcherSuite } from './suite.mjs'

describe('permissions', () => {
  // A stand-in for the desktop's opener, first on the launcher's PATH, records what it is given.
  const app = launcherSuite((folder) => {
    const bin = path.join(folder.root, 'bin')
    fs.mkdirSync(bin)
    fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${path.join(folder.root, 'opened')}'\n`, { mode: 0o755 })
    return { extraEnv: { PATH: `${bin}:${folder.env.PATH}` } }
  })

  const labels = async () => {
    const r = await app.main.invoke('window:get_all_windows')
    assert.equal(r.ok, true, JSON.stringify(r))
    return r.value
  }

  // Opens a window of the interface from `main` and answers its page.
  async function open(label) {
    const made = await app.main.invoke('webview:create_webview_window', {
      label, options: { url: `#/${label}`, parent: 'main', title: label, width: 600, height: 380 },
    })
    assert.deepEqual(made, { ok: true, value: null })
    const page = await app.launcher.page(label)
    app.pages.push(page)
    return page
  }

  // Records in the page every payload of `event` that reaches it.
  const record = (page, event) =>
    page.eval(`(window.__seen = window.__seen || {}, window.__seen[${JSON.stringify(event)}] = [],
      window.__ipc.listen(${JSON.stringify(event)}, e => window.__seen[${JSON.stringify(event)}].push(e.payload)), true)`)
  const seen = (page, event) => page.eval(`window.__seen[${JSON.stringify(event)}]`)

  test('the page knows the label of its window', async () => {
    assert.equal(await app.main.eval('window.__ipcWindow.label'), 'main')
  })

  let log
  test('a child window opened from main is listed by get_all_windows', async () => {
    await untilStartedUp(app.main)
    log = await open('log')
    await waitFor(async () => (await labels()).includes('log'), { what: 'the window log in the list' })
    assert.deepEqual((await labels()).sort(), ['log', 'main', 'storage-listener'])
    assert.equal(await log.eval('window.__ipcWindow.label'), 'log')
  })

  test('emit_to reaches only the named window', async () => {
    assert.ok(log, 'the log window is open')
    for (const p of [app.main, log]) await record(p, 'e2e-ping')
    await record(app.main, 'e2e-marker')
    assert.equal((await app.main.invoke('event:emit_to', { target: 'log', event: 'e2e-ping', payload: { n: 1 } })).ok, true)
    await waitFor(async () => (await seen(log, 'e2e-ping')).length === 1, { what: 'the event in log' })
    assert.deepEqual(await seen(log, 'e2e-ping'), [{ n: 1 }])
    // Sent after the first, the marker reaches main after anything the first would have brought.
    await app.main.invoke('event:emit_to', { target: 'main', event: 'e2e-marker', payload: true })
    await waitFor(async () => (await seen(app.main, 'e2e-marker')).length === 1, { what: 'the marker in main' })
    assert.deepEqual(await seen(app.main, 'e2e-ping'), [])
  })

  test('a close of the child waits for the page that follows it, until it destroys the child', async () => {
    assert.ok(log, 'the log window is open')
    await record(app.main, 'lanvora://close-requested')
    assert.equal((await app.main.invoke('event:listen', { event: 'lanvora://close-requested', target: 'log' })).ok, true)
    assert.equal((await app.main.invoke('window:close', { label: 'log' })).ok, true)
    await waitFor(async () => (await seen(app.main, 'lanvora://close-requested')).length === 1, { what: 'the close request in main' })
    assert.deepEqual(await seen(app.main, 'lanvora://close-requested'), [{ label: 'log' }])
    assert.ok((await labels()).includes('log'), 'the close waits')
    assert.equal((await app.main.invoke('window:destroy', { label: 'log' })).ok, true)
    await waitFor(async () => !(await labels()).includes('log'), { what: 'the log window gone' })
  })

  test('what a page listened for ends with its document: after a reload a close no longer waits', async () => {
    await open('cidr')
    assert.equal((await app.main.invoke('event:listen', { event: 'lanvora://close-requested', target: 'cidr' })).ok, true)
    await app.main.eval('window.__beforeReload = true; location.reload()')
    await waitFor(() => app.main.eval('window.__beforeReload === undefined && typeof window.__ipc === "object"'), { what: 'the reloaded page' })
    assert.equal((await app.main.invoke('window:close', { label: 'cidr' })).ok, true)
    await waitFor(async () => !(await labels()).includes('cidr'), { what: 'the cidr window gone' })
  })

  test('files under lanvora/ round-trip and HOME is outside the scope', async () => {
    const text = '{"serverUrl":["tcp://127.0.0.1:11010"],"hostname":"玩家"}\n'
    assert.deepEqual(await app.main.invoke('fs:write_text_file', { path: 'lanvora/config.json', contents: text, baseDir: 'resource' }),
      { ok: true, value: null })
    assert.equal(fs.readFileSync(path.join(app.folder.prog, 'lanvora/config.json'), 'utf8'), text)
    assert.deepEqual(await app.main.invoke('fs:read_text_file', { path: 'lanvora/config.json', baseDir: 'resource' }),
      { ok: true, value: text })
    const home = await app.main.invoke('fs:read_dir', { path: app.folder.home })
    assert.equal(home.ok, false)
    assert.match(home.value, /^forbidden path: /)
  })

  test('a script a page writes and opens is handed to the opener, never run', async () => {
    const ran = path.join(app.folder.root, 'ran')
    const script = [...Buffer.from(`#!/bin/sh\ntouch '${ran}'\n`)]
    assert.deepEqual(await app.main.invoke('fs:write_file', { path: 'run.sh', contents: script, mode: 0o755, baseDir: 'resource' }),
      { ok: true, value: null })
    const written = path.join(app.folder.prog, 'run.sh')
    assert.equal(fs.statSync(written).mode & 0o111, 0)
    assert.deepEqual(await app.main.invoke('shell:open', { path: written }), { ok: true, value: null })
    const opened = path.join(app.folder.root, 'opened')
    await waitFor(() => fs.existsSync(opened) && fs.readFileSync(opened, 'utf8') === `${written}\n`, { what: 'the opener given the script' })
    assert.equal(fs.existsSync(ran), false)
  })

  test('shell execute of a program outside the list is refused', async () => {
    assert.deepEqual(await app.main.invoke('shell:execute', { program: 'sh', args: ['-c', 'true'], encoding: 'gb2312' }),
      { ok: false, value: 'Scoped command sh not found' })
  })

  test('a window outside the grant is refused every operation but keeps its commands', async () => {
    const intruder = await open('intruder')
    for (const [name, args] of [['window:get_all_windows', {}], ['fs:exists', { path: 'lanvora', baseDir: 'resource' }],
      ['event:emit_to', { target: 'main', event: 'x' }]]) {
      assert.deepEqual(await intruder.invoke(name, args), { ok: false, value: `Command ${name} not allowed by ACL` })
    }
    assert.deepEqual(await intruder.invoke('get_exe_directory'), { ok: true, value: [app.folder.exe, app.folder.prog] })
  })
})
