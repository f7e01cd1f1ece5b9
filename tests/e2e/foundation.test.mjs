// The launcher starts as one instance, answers its commands through window.__ipc and writes its log.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { makeProgramFolder, runOnce, startLauncher, untilStartedUp, waitFor } from './harness.mjs'

describe('foundation', () => {
  let folder, launcher, page
  const guiLog = () => path.join(folder.prog, 'lanvora/guiLogs/lanvora-game.log')
  const appLog = () => path.join(folder.env.XDG_DATA_HOME, 'net.lanvora.game/logs/lanvora-game.log')

  before(async () => {
    folder = makeProgramFolder()
    // Leftover logs of an earlier run: the large one is begun anew, the small one continued.
    fs.mkdirSync(path.dirname(guiLog()), { recursive: true })
    fs.writeFileSync(guiLog(), 'x'.repeat(50001))
    fs.mkdirSync(path.dirname(appLog()), { recursive: true })
    fs.writeFileSync(appLog(), 'kept\n')
    launcher = await startLauncher(folder)
    page = await launcher.page()
  })

  after(async () => {
    await page?.close()
    await launcher?.stop()
  })

  test('the main page shows its window at start', async () => {
    await waitFor(async () => (await page.invoke('window:is_visible')).value === true, { what: 'main to be shown' })
    await page.screenshot('main')
  })

  test('names outside the command set fail with the not-found text', async () => {
    for (const name of ['no_such_command', 'Get_exe_directory', 'get_exe_directory ', 'getexe_directory']) {
      assert.deepEqual(await page.invoke(name), { ok: false, value: `Command ${name} not found` })
    }
  })

  test('get_exe_directory answers the copied program and its folder', async () => {
    assert.deepEqual(await page.invoke('get_exe_directory'), { ok: true, value: [folder.exe, folder.prog] })
  })

  test('argument errors come back as the call failure', async () => {
    assert.deepEqual(await page.invoke('stop_command', {}), {
      ok: false,
      value: 'invalid args `child_id` for command `stop_command`: command stop_command missing required key child_id',
    })
  })

  test('the log files exist after start-up and an oversized leftover was begun anew', async () => {
    await waitFor(() => fs.existsSync(guiLog()) && fs.statSync(guiLog()).size <= 50000, { what: 'a fresh guiLogs file' })
    assert.ok(fs.readFileSync(appLog(), 'utf8').startsWith('kept\n'))
  })

  test('records forwarded by the interface reach the log files only at level error', async () => {
    assert.equal((await page.invoke('log:log', { level: 3, message: 'e2e info record' })).ok, true)
    assert.equal((await page.invoke('log:log', { level: 5, message: 'e2e error record' })).ok, true)
    await waitFor(() => fs.readFileSync(guiLog(), 'utf8').includes('e2e error record'), { what: 'the error record' })
    for (const file of [guiLog(), appLog()]) {
      const text = fs.readFileSync(file, 'utf8')
      assert.match(text, /\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[[^\]]+\]\[ERROR\] e2e error record\n/)
      assert.ok(!text.includes('e2e info record'))
    }
  })

  test('the interface mounts under its content-security policy, which blocks other inline scripts', async () => {
    await waitFor(() => page.eval(`document.querySelector('#__lanvora')?.children.length > 0`), { what: 'the mounted interface' })
    assert.equal(await page.eval(`document.head.firstElementChild.getAttribute('http-equiv')`), 'Content-Security-Policy')
    // An admitted inline script would run as it is appended.
    const ran = await page.eval(`(() => {
      window.__inline = false
      const s = document.createElement('script'); s.textContent = 'window.__inline = true'
      document.body.appendChild(s); return window.__inline })()`)
    assert.equal(ran, false)
  })

  test('a second start exits 0 and leaves one running launcher', async () => {
    const second = await runOnce(folder, ['--task-auto-start'])
    assert.deepEqual(second, { code: 0, signal: null })
    assert.equal(launcher.exited, null)
    assert.equal(launcher.launcherPids().length, 1)
    assert.deepEqual(await page.invoke('get_exe_directory'), { ok: true, value: [folder.exe, folder.prog] })
  })
})

describe('autostart start', () => {
  test('with --task-auto-start the main window stays hidden', async () => {
    const folder = makeProgramFolder()
    const launcher = await startLauncher(folder, { args: ['--task-auto-start'] })
    const page = await launcher.page()
    const matches = await page.invoke('cli:cli_matches')
    assert.equal(matches.value.args['task-auto-start'].value, true)
    // The page opens the hidden storage listener last at start, after it has decided on showing.
    await untilStartedUp(page)
    // Calls are answered in order: once this chain answers, the page has sent any show it meant to.
    const visible = await page.eval(`window.__ipc.invoke('cli:cli_matches', {}).then(() => window.__ipc.invoke('window:is_visible', {}))`)
    assert.equal(visible, false)
    await page.close()
    await launcher.stop()
  })
})

describe('end of the program', () => {
  test('closing main ends the program with its children, though they are hidden', async () => {
    const folder = makeProgramFolder()
    const launcher = await startLauncher(folder, { args: ['--task-auto-start'] })
    const page = await launcher.page()
    assert.equal((await page.invoke('webview:create_webview_window', {
      label: 'storage-listener', options: { url: '#/storage-listener', visible: false, parent: 'main' },
    })).ok, true)
    // Destroyed, not closed: the main page turns a close request into hiding while a tray icon exists.
    page.invoke('window:destroy').catch(() => {})
    assert.deepEqual(await launcher.exitPromise, { code: 0, signal: null })
    await page.close().catch(() => {})
    await launcher.stop()
  })

  test('a hidden window of its own keeps the program running after main closed', async () => {
    const folder = makeProgramFolder()
    const launcher = await startLauncher(folder)
    const page = await launcher.page()
    assert.equal((await page.invoke('webview:create_webview_window', {
      label: 'tool', options: { url: '#/tool', visible: false },
    })).ok, true)
    const tool = await launcher.page('tool')
    // Destroyed, not closed: the main page turns a close request into hiding while a tray icon exists.
    page.invoke('window:destroy').catch(() => {})
    await waitFor(async () => (await tool.invoke('window:get_all_windows')).value.length === 1, { what: 'main to close' })
    assert.deepEqual((await tool.invoke('get_exe_directory')).value, [folder.exe, folder.prog])
    assert.equal(launcher.launcherPids().length, 1)
    await tool.close()
    await launcher.stop()
  })
})

describe('web view storage', () => {
  test('local storage survives a restart and is shared by the windows of the profile', async () => {
    const folder = makeProgramFolder()
    let launcher = await startLauncher(folder)
    let page = await launcher.page()
    await page.eval(`localStorage.setItem('__kzp_persisted_main', '{"kept":true}')`)
    await page.close()
    assert.deepEqual(await launcher.stop(), { code: 0, signal: null })
    launcher = await startLauncher(folder)
    page = await launcher.page()
    assert.equal(await page.eval(`localStorage.getItem('__kzp_persisted_main')`), '{"kept":true}')
    await page.close()
    await launcher.stop()
  })

  test('a restart restores the window size kept in .window-state.json, within the limits of main', async () => {
    const folder = makeProgramFolder()
    let launcher = await startLauncher(folder)
    let page = await launcher.page()
    await page.invoke('window:set_size', { size: { width: 420, height: 380 } })
    await waitFor(async () => (await page.invoke('window:inner_size')).value.width === 420, { what: 'the new size' })
    await page.close()
    assert.deepEqual(await launcher.stop(), { code: 0, signal: null })
    const state = JSON.parse(fs.readFileSync(path.join(folder.env.XDG_CONFIG_HOME, 'net.lanvora.game/.window-state.json'), 'utf8'))
    assert.deepEqual(state.main, { width: 420, height: 380 })
    launcher = await startLauncher(folder)
    page = await launcher.page()
    assert.deepEqual((await page.invoke('window:inner_size')).value, { width: 420, height: 380 })
    await page.invoke('window:set_size', { size: { width: 900, height: 900 } })
    await waitFor(async () => (await page.invoke('window:inner_size')).value.width === 460, { what: 'the maximum width' })
    assert.equal((await page.invoke('window:inner_size')).value.height, 405)
    await page.close()
    await launcher.stop()
  })
})
