// The autostart switch from the page writes and removes the user's autostart entry.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { makeProgramFolder, startLauncher, untilStartedUp, waitFor } from './harness.mjs'

describe('autostart from the page', () => {
  let folder, launcher, page

  before(async () => {
    folder = makeProgramFolder()
    launcher = await startLauncher(folder)
    page = await launcher.page()
    // The page's own start-up reads and writes the entry too: the tests begin after it.
    await untilStartedUp(page)
  })

  after(async () => {
    await page?.close()
    await launcher?.stop()
  })

  test('spawn_autostart true creates the entry, false removes it', async () => {
    const dir = path.join(folder.env.XDG_CONFIG_HOME, 'autostart')
    const entries = () => (fs.existsSync(dir) ? fs.readdirSync(dir).filter((f) => f.endsWith('.desktop')) : [])
    assert.deepEqual(await page.invoke('spawn_autostart', { enabled: true }), { ok: true, value: null })
    assert.equal(entries().length, 1)
    const text = fs.readFileSync(path.join(dir, entries()[0]), 'utf8')
    assert.match(text, /--task-auto-start/)
    assert.ok(text.includes(folder.exe))
    assert.deepEqual(await page.invoke('autostart_is_enabled'), { ok: true, value: true })
    assert.deepEqual(await page.invoke('spawn_autostart', { enabled: false }), { ok: true, value: null })
    assert.deepEqual(entries(), [])
    assert.deepEqual(await page.invoke('autostart_is_enabled'), { ok: true, value: false })
  })
})
