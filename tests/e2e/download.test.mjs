// A core release downloaded from a loopback server through the page installs the core, reports
// its progress, and is taken from the cache the second time.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import fs from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { makeProgramFolder, startLauncher, waitFor } from './harness.mjs'

// A release zip whose core is an executable script (mode 0755 kept in the zip).
function makeReleaseZip(file) {
  execFileSync('python3', ['-c', `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, body, mode in [('lanvora-linux-x86_64/lanvora-core', '#!/bin/sh\\necho core 1.0\\n', 0o755),
                             ('lanvora-linux-x86_64/lanvora-cli', '#!/bin/sh\\necho cli\\n', 0o755),
                             ('lanvora-linux-x86_64/README.txt', 'x' * 200000, 0o644)]:
        info = zipfile.ZipInfo(name)
        info.external_attr = (0o100000 | mode) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, body)
`, file])
}

describe('core release download from the page', () => {
  let folder, launcher, page, server, requests = 0, zipBytes

  before(async () => {
    folder = makeProgramFolder()
    const zip = path.join(folder.root, 'release.zip')
    makeReleaseZip(zip)
    zipBytes = fs.readFileSync(zip)
    server = http.createServer((req, res) => {
      requests++
      if (req.url.includes('cut')) {
        // Announces the whole zip, sends a part, then drops the connection.
        res.writeHead(200, { 'Content-Length': zipBytes.length })
        res.write(zipBytes.subarray(0, 500))
        setTimeout(() => res.destroy(), 20)
        return
      }
      res.writeHead(200, { 'Content-Type': 'application/zip', 'Content-Length': zipBytes.length })
      // Two writes, so the download sees more than one chunk.
      res.write(zipBytes.subarray(0, 1000))
      setTimeout(() => res.end(zipBytes.subarray(1000)), 20)
    })
    await new Promise((r) => server.listen(0, '127.0.0.1', r))
    launcher = await startLauncher(folder)
    page = await launcher.page()
  })

  after(async () => {
    await page?.close()
    await launcher?.stop()
    server?.close()
  })

  test('installs the core, the progress adds up to the size, the second call comes from the cache', async () => {
    await page.eval(`window.__progress = []; window.__ipc.listen('download_core_progress', m => window.__progress.push(m.payload))`)
    const url = `http://127.0.0.1:${server.address().port}/releases/lanvora-linux-x86_64-v1.0.zip`
    const args = { download_url: url, file_name: 'lanvora-linux-x86_64-v1.0.zip' }
    assert.deepEqual(await page.invoke('download_lanvora_zip', args), { ok: true, value: null })
    const core = path.join(folder.prog, 'lanvora/lanvora-core')
    assert.equal(fs.statSync(core).mode & 0o777, 0o755)
    assert.equal(execFileSync(core, { encoding: 'utf8' }), 'core 1.0\n')
    assert.ok(fs.existsSync(path.join(folder.prog, 'lanvora/cache', args.file_name)))
    const progress = await page.eval('window.__progress')
    assert.ok(progress.length >= 1)
    assert.equal(progress.reduce((n, [chunk]) => n + chunk, 0), zipBytes.length)
    assert.ok(progress.every(([, total]) => total === zipBytes.length))
    assert.equal(requests, 1)

    fs.rmSync(core)
    assert.deepEqual(await page.invoke('download_lanvora_zip', args), { ok: true, value: null })
    assert.equal(requests, 1)
    assert.ok(fs.existsSync(core))
  })

  test('a body cut short rejects the call, and nothing is extracted or cached', async () => {
    const url = `http://127.0.0.1:${server.address().port}/releases/cut.zip`
    const r = await page.invoke('download_lanvora_zip', { download_url: url, file_name: 'cut.zip' })
    assert.equal(r.ok, false)
    assert.match(r.value, /^error reading response body for url/)
    assert.ok(!fs.existsSync(path.join(folder.prog, 'lanvora/cache/cut.zip')))
  })

  test('a file name that is not a plain name is refused before any request', async () => {
    const before = requests
    const r = await page.invoke('download_lanvora_zip', { download_url: `http://127.0.0.1:${server.address().port}/x.zip`, file_name: '../x.zip' })
    assert.deepEqual(r, { ok: false, value: 'invalid file name' })
    assert.equal(requests, before)
  })
})
