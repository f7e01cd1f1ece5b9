// A first start in a fresh program folder: no core yet, the first core installed from a loopback
// releases API with the default settings, and the form refusing what the core could not read.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import fs from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { untilText, waitFor, clickText as click } from './harness.mjs'
import { noticesGone, pictures } from './pictures.mjs'
import { type } from './input.mjs'
import { launcherSuite } from './suite.mjs'

const js = JSON.stringify

// The installed core notes every run in core-runs.log beside itself, answers its version, and
// otherwise waits to be stopped.
const coreScript = (version) => `#!/bin/sh
echo "$*" >> "\${0%/*}/core-runs.log"
if [ "$1" = "--version" ]; then echo "lanvora-core ${version}"; exit 0; fi
exec sleep 600
`

function makeReleaseZip(file) {
  execFileSync('python3', ['-c', `
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, body in [('lanvora-linux-x86_64/lanvora-core', sys.argv[2]), ('lanvora-linux-x86_64/lanvora-cli', '#!/bin/sh\\n')]:
        info = zipfile.ZipInfo(name)
        info.external_attr = (0o100000 | 0o755) << 16
        z.writestr(info, body)
`, file, coreScript('1.0.0')])
}

const release = (tag, name, url) => ({ tag_name: tag, name: tag, prerelease: false, id: 1, assets: [{ name, browser_download_url: url }] })



async function startMenu(page, item) {
  await click(page, '.index-start .el-dropdown__caret-button')
  await click(page, '.el-dropdown-menu__item', item)
}

describe('first use', () => {
  let server, zip
  const requests = []
  const lanvora = () => path.join(app.folder.prog, 'lanvora')
  // The core's runs other than its version query.
  const coreRuns = () => {
    const log = path.join(lanvora(), 'core-runs.log')
    return fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(l => l && l !== '--version') : []
  }

  before(async () => {
    zip = fs.mkdtempSync('/tmp/lanvora-firstuse-')
    makeReleaseZip(path.join(zip, 'release.zip'))
  })

  const app = launcherSuite(async () => {
    server = http.createServer((req, res) => {
      requests.push(req.url)
      const base = `http://127.0.0.1:${server.address().port}`
      if (req.url === '/repos/lanvora/lanvora/releases') {
        res.writeHead(200, { 'Content-Type': 'application/json' })
        res.end(js([
          release('v1.0.0', 'lanvora-linux-x86_64-v1.0.0.zip', `${base}/dl/lanvora-linux-x86_64-v1.0.0.zip`),
          release('v0.9.0', 'lanvora-linux-x86_64-v0.9.0.zip', `${base}/dl/lanvora-linux-x86_64-v0.9.0.zip`),
        ]))
      } else if (req.url === '/dl/lanvora-linux-x86_64-v1.0.0.zip') {
        const body = fs.readFileSync(path.join(zip, 'release.zip'))
        res.writeHead(200, { 'Content-Type': 'application/zip', 'Content-Length': body.length })
        res.end(body)
      } else {
        // The release that is gone; meanwhile another core took the place of the installed one,
        // which only a fresh reading of the version shows.
        if (req.url.startsWith('/dl/')) {
          const core = path.join(lanvora(), 'lanvora-core')
          fs.writeFileSync(`${core}.new`, coreScript('0.9.9'), { mode: 0o755 })
          fs.renameSync(`${core}.new`, core)
        }
        res.writeHead(404, { 'Content-Length': 0 })
        res.end()
      }
    })
    await new Promise((r) => server.listen(0, '127.0.0.1', r))
    const api = `http://127.0.0.1:${server.address().port}`
    return { extraEnv: { LANVORA_GAME_RELEASES_API: api, LANVORA_GAME_NODES_API: 'http://127.0.0.1:9' } }
  })

  after(() => {
    server?.close()
    fs.rmSync(zip, { recursive: true, force: true })
  })

  test('without a core the disabled start button says where to get one', async () => {
    const main = app.main
    await untilText(main, '获取内核版本')
    assert.equal(await main.eval(`document.querySelector('.index-start button').disabled`), true)
    const { x, y } = await main.eval(`(() => {
      const r = document.querySelector('.index-start-wrap').getBoundingClientRect()
      return { x: r.left + r.width / 4, y: r.top + r.height / 2 }
    })()`)
    await main.client.Input.dispatchMouseEvent({ type: 'mouseMoved', x, y })
    await untilText(main, '请先通过“内核管理”安装内核')
    await pictures(main, 'firstuse-no-core')
    await main.client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: 1, y: 1 })
  })

  test('the first "安装选中内核" installs from the release address with the default settings', async () => {
    const main = app.main
    await click(main, 'button', '内核管理')
    await click(main, '.el-dialog .el-select__wrapper')
    await click(main, '.el-select-dropdown__item', 'v1.0.0')
    await click(main, '.el-dialog__footer button', '安装选中内核')
    await waitFor(async () => (await main.eval(`document.querySelector('.index-core-version')?.textContent.trim()`)) === '1.0.0',
      { what: 'the installed version' })
    assert.ok(requests.includes('/dl/lanvora-linux-x86_64-v1.0.0.zip'))
    assert.ok(fs.existsSync(path.join(lanvora(), 'cache/lanvora-linux-x86_64-v1.0.0.zip')))
  })

  test('a failing download shows its reason, and the version is read again', async () => {
    const main = app.main
    await noticesGone(main)
    await click(main, '.el-dialog .el-select__wrapper')
    await click(main, '.el-select-dropdown__item', 'v0.9.0')
    await click(main, '.el-dialog__footer button', '安装选中内核')
    await untilText(main, '内核安装失败: ')
    assert.match(await main.eval('document.body.innerText'), /内核安装失败: .*404/)
    await waitFor(async () => (await main.eval(`document.querySelector('.index-core-version')?.textContent.trim()`)) === '0.9.9',
      { what: 'the version read again' })
    await pictures(main, 'firstuse-install-failed')
    await click(main, '.el-dialog__footer button', '取消')
  })

  test('a fixed address the core cannot read refuses the join, and no core starts', async () => {
    const main = app.main
    await noticesGone(main)
    await click(main, '.el-switch', '动态V4')
    await type(main, '.index-ipv4 input', 'abc')
    await untilText(main, '有误')
    await click(main, '.index-start .el-button-group > .el-button', '启动联机')
    await untilText(main, 'IPv4地址格式不正确')
    await pictures(main, 'firstuse-bad-address')
    assert.deepEqual(coreRuns(), [])
    assert.equal(await main.eval(`document.querySelector('.index-state').textContent.trim()`), '未联机')
    await type(main, '.index-ipv4 input', '')
    await click(main, '.el-switch', '固定V4')
  })

  test('a relay-server port that is no port is refused in its window', async () => {
    await startMenu(app.main, '自建服务器')
    const page = await app.launcher.page('server')
    app.pages.push(page)
    await waitFor(() => page.eval(`!document.querySelector('.start-stop').classList.contains('is-loading')`), { what: 'the first push' })
    await type(page, '.server-port input', 'abc')
    await click(page, '.start-stop')
    await untilText(page, '端口应为1-65535之间的数字')
    assert.equal(await page.eval(`!!document.querySelector('.server-port').closest('.el-form-item.is-error')`), true)
    await pictures(page, 'firstuse-server-port')
    assert.deepEqual(coreRuns(), [])
  })

  test('a broken share text shows 导入失败 with the reason and keeps the dialog open', async () => {
    const main = app.main
    await noticesGone(main)
    await click(main, '.index-actions button', '分享/导入')
    await click(main, '.el-dropdown-menu__item', '导入联机配置')
    // A share text cut short: its JSON ends in the middle.
    await type(main, '.room-import textarea', Buffer.from('%7B%22config%22%3A%7B%22networkName').toString('base64'))
    await click(main, '.room-import .el-dialog__footer button', '导入')
    await click(main, '.el-message-box__btns .el-button--primary', '确定')
    await untilText(main, '导入失败: 内容不是JSON')
    assert.equal(await main.eval(`document.querySelector('.room-import').offsetParent !== null`), true)
    await pictures(main, 'firstuse-import-failed')
    await click(main, '.room-import .el-dialog__headerbtn')
  })

  test('a saved room is readable by this account only', async () => {
    const main = app.main
    await startMenu(main, '保存当前房间配置')
    await type(main, '.el-message-box input', 'roomA')
    await click(main, '.el-message-box__btns .el-button--primary', '保存')
    const file = path.join(lanvora(), 'config/.admin/roomA')
    await waitFor(() => fs.existsSync(file), { what: 'the saved-room file' })
    assert.equal(fs.statSync(file).mode & 0o777, 0o600)
    assert.equal(fs.statSync(path.dirname(file)).mode & 0o777, 0o700)
    // Saved again under the same name, the new content keeps the mode and leaves nothing beside it.
    const first = fs.readFileSync(file, 'utf8')
    await type(main, '.index-room-name input', 'RoomB')
    await startMenu(main, '保存当前房间配置')
    await type(main, '.el-message-box input', 'roomA')
    await click(main, '.el-message-box__btns .el-button--primary', '保存')
    await click(main, '.el-message-box__btns .el-button--primary', '确定')
    await waitFor(() => fs.readFileSync(file, 'utf8') !== first, { what: 'the room saved again' })
    assert.deepEqual(fs.readdirSync(path.dirname(file)), ['roomA'])
    assert.equal(fs.statSync(file).mode & 0o777, 0o600)
  })
})
