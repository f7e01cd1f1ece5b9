// The page starts a core through window.__ipc and receives its id and output lines as events.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { FIXTURES, makeProgramFolder, startLauncher, waitFor } from './harness.mjs'

describe('core control from the page', () => {
  let folder, launcher, page
  const core = () => path.join(folder.prog, 'lanvora/lanvora-core')

  before(async () => {
    folder = makeProgramFolder()
    fs.copyFileSync(path.join(FIXTURES, 'fake-core'), core())
    fs.chmodSync(core(), 0o755)
    // Prints two lines (the second with a CR before its LF), then waits to be stopped.
    fs.writeFileSync(`${core()}.script`, 'printf "first line\\nsecond line\\r\\n"\nexec sleep 600\n')
    launcher = await startLauncher(folder)
    page = await launcher.page()
  })

  after(async () => {
    await page?.close()
    await launcher?.stop()
  })

  test('run_command emits the id, the echoed arguments and each line in order; stop_command ends it, and its end comes last', async () => {
    await page.eval(`window.__seen = []; ['thread-id', 'command-output', 'command-exit'].forEach(e =>
      window.__ipc.listen(e, m => window.__seen.push([m.event, m.payload])))`)
    assert.deepEqual(await page.invoke('run_command', { args: ['--network-name', 'room 1'] }), { ok: true, value: null })
    const seen = await waitFor(async () => {
      const s = await page.eval('window.__seen')
      return s.length >= 4 ? s : null
    }, { what: 'four core events' })
    assert.equal(seen[0][0], 'thread-id')
    assert.equal(typeof seen[0][1], 'number')
    assert.deepEqual(seen.slice(1), [
      ['command-output', '--network-name room 1'],
      ['command-output', 'first line'],
      ['command-output', 'second line'],
    ])
    const pid = seen[0][1]
    assert.ok(fs.existsSync(`/proc/${pid}`))
    assert.deepEqual(await page.invoke('stop_command', { child_id: pid }), { ok: true, value: null })
    await waitFor(() => !fs.existsSync(`/proc/${pid}`) || fs.readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z'),
      { what: 'the core to end' })
    const ended = await waitFor(async () => {
      const s = await page.eval('window.__seen')
      return s.length >= 5 ? s : null
    }, { what: 'the end event' })
    assert.deepEqual(ended.slice(4), [['command-exit', { pid, code: null, signal: 9 }]])
  })

  test('a core that cannot be started sends only its end event, with the reason', async () => {
    fs.renameSync(core(), `${core()}.away`)
    try {
      await page.eval(`window.__failed = []; ['thread-id', 'command-exit'].forEach(e =>
        window.__ipc.listen(e, m => window.__failed.push([m.event, m.payload])))`)
      assert.deepEqual(await page.invoke('run_command', { args: ['-x'] }), { ok: true, value: null })
      const seen = await waitFor(async () => {
        const s = await page.eval('window.__failed')
        return s.length ? s : null
      }, { what: 'the end event of the failed start' })
      assert.deepEqual(seen, [['command-exit', { pid: 0, code: null, signal: null, error: 'No such file or directory (os error 2)' }]])
    } finally {
      fs.renameSync(`${core()}.away`, core())
    }
  })

  test('is_server true picks the relay-server events; a text is an argument error', async () => {
    assert.deepEqual(await page.invoke('run_command', { args: [], is_server: 'true' }), {
      ok: false,
      value: 'invalid args `is_server` for command `run_command`: invalid type: string "true", expected a boolean',
    })
    await page.eval(`window.__server = []; ['server-thread-id', 'server-command-output'].forEach(e =>
      window.__ipc.listen(e, m => window.__server.push([m.event, m.payload])))`)
    const clientEvents = (await page.eval('window.__seen')).length
    assert.deepEqual(await page.invoke('run_command', { args: ['-s'], is_server: true }), { ok: true, value: null })
    const seen = await waitFor(async () => {
      const s = await page.eval('window.__server')
      return s.length >= 4 ? s : null
    }, { what: 'the relay-server events' })
    assert.equal(seen[0][0], 'server-thread-id')
    assert.deepEqual(seen.slice(1).map(([e]) => e), ['server-command-output', 'server-command-output', 'server-command-output'])
    assert.equal((await page.eval('window.__seen')).length, clientEvents)
    await page.invoke('stop_command', { child_id: seen[0][1] })
  })
})
