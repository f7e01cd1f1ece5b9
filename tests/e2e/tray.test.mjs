// Closing the main window and an autostart start, with and without a tray host on the desktop:
// the window hides into the tray only where a tray could bring it back.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'
import { makeProgramFolder, startLauncher, untilStartedUp, waitFor } from './harness.mjs'

// A launcher whose main page has gone through its start-up (the hidden listener window is its
// last step); `stop` ends it.
async function started(options) {
  const folder = makeProgramFolder()
  const launcher = await startLauncher(folder, options)
  const main = await launcher.page()
  await untilStartedUp(main)
  return {
    launcher,
    main,
    visible: async () => (await main.invoke('window:is_visible', {})).value,
    stop: async () => {
      await main.close().catch(() => {})
      await launcher.stop()
    },
  }
}

describe('tray host', () => {
  test('with a tray host, closing the main window hides it and the program goes on', async () => {
    const app = await started()
    try {
      assert.deepEqual(await app.main.invoke('tray:host_available'), { ok: true, value: true })
      await waitFor(app.visible, { what: 'the window shown at start' })
      await app.main.screenshot('tray-host-main')
      assert.equal((await app.main.invoke('window:close', {})).ok, true)
      await waitFor(async () => (await app.visible()) === false, { what: 'the window hidden' })
      assert.equal(app.launcher.exited, null)
      assert.deepEqual((await app.main.invoke('window:get_all_windows')).value.sort(), ['main', 'storage-listener'])
    } finally {
      await app.stop()
    }
  })

  test('without a tray host, closing the main window ends the program', async () => {
    const app = await started({ trayHost: false })
    try {
      assert.deepEqual(await app.main.invoke('tray:host_available'), { ok: true, value: false })
      assert.equal((await app.main.invoke('window:close', {})).ok, true)
      assert.deepEqual(await app.launcher.exitPromise, { code: 0, signal: null })
    } finally {
      await app.stop()
    }
  })

  test('started by the autostart entry without a tray host, the window shows', async () => {
    const app = await started({ trayHost: false, args: ['--task-auto-start'] })
    try {
      await waitFor(app.visible, { what: 'the window shown without a tray host' })
      await app.main.screenshot('tray-none-autostart')
    } finally {
      await app.stop()
    }
  })
})
