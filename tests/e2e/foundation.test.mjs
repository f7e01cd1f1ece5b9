// The launcher starts as one instance, answers its commands through window.__ipc and writes its log.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { makeProgramFolder, runOnce, startLauncher, waitFor } from './harness.mjs'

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

  test('a second start exits 0 and leaves one running launcher', async () => {
    const second = await runOnce(folder, ['--task-auto-start'])
    assert.deepEqual(second, { code: 0, signal: null })
    assert.equal(launcher.exited, null)
    assert.deepEqual(await page.invoke('get_exe_directory'), { ok: true, value: [folder.exe, folder.prog] })
  })
})
