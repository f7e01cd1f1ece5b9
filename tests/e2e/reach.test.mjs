// Controls a user reaches with the real pointer and keyboard: tooltips that explain let the click
// through to the control beside them, a menu closes once its choice is made, a notice keeps off
// the buttons that answer it, dialogs fit the main window and take the typing, labels keep their
// words whole, and the log window cuts long lines between words.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { installFake, untilText, waitFor } from './harness.mjs'
import { boxOf, clickAt, clickOn, hoverOn, moveTo, overlaps, pressKey, tooltipBox, typeKeys, untilTooltip } from './input.mjs'
import { pictures, settled } from './pictures.mjs'
import { launcherSuite } from './suite.mjs'

const js = JSON.stringify
const STORE = `document.getElementById('__lanvora').__vue_app__.config.globalProperties.$pinia._s.get('main')`
const LONG_LINE = 'connect to peer failed: tcp://relay-one.example.invalid:11010 refused, retrying with ' +
  'udp://relay-two.example.invalid:11010 and wss://relay-three.example.invalid:11012/ws after 5 seconds'

// Answers its version; otherwise prints a long line and runs until it is stopped.
const CORE_SCRIPT = `if [ "$1" = "--version" ]; then echo "lanvora-core 2.4.5"; exit 0; fi
echo "${LONG_LINE}"
exec sleep 600
`

// A node-list service whose answer is no JSON: the list cannot be read.
function startBrokenNodesService() {
  const server = http.createServer((req, res) => {
    server.requests++
    res.writeHead(200, { 'Content-Type': 'application/json' })
    res.end('<html>busy</html>')
  })
  server.requests = 0
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

/** The lines the text of the first element `selector` with exactly `text` is laid out on. */
const linesOf = (page, selector, text) => page.eval(`(() => {
  const el = [...document.querySelectorAll(${js(selector)})].find(e => e.textContent.trim() === ${js(text)})
  if (!el) return null
  const range = document.createRange()
  range.selectNodeContents(el)
  return new Set([...range.getClientRects()].map(r => Math.round(r.top))).size
})()`)

describe('controls within reach', () => {
  let nodes
  before(async () => { nodes = await startBrokenNodesService() })
  const app = launcherSuite((folder) => {
    installFake(path.join(folder.prog, 'lanvora/lanvora-core'), 'fake-core', CORE_SCRIPT)
    return { extraEnv: { LANVORA_GAME_NODES_API: `http://127.0.0.1:${nodes.address().port}`, LANVORA_GAME_RELEASES_API: 'http://127.0.0.1:9' } }
  })
  after(() => {
    nodes?.close()
    // The core started here outlives the launcher.
    const dir = app.folder && path.join(app.folder.prog, 'lanvora')
    for (const n of dir ? fs.readdirSync(dir).filter(f => /^lanvora-core\.\d+\.argv$/.test(f)) : []) {
      try { process.kill(Number(n.split('.')[1]), 'SIGKILL') } catch {}
    }
  })

  const labels = async () => (await app.main.invoke('window:get_all_windows')).value
  const opened = (label) => waitFor(async () => (await labels()).includes(label) && (await app.main.invoke('window:is_visible', { label })).value,
    { what: `${label} to open` })
  async function pageOf(label) {
    const page = await app.launcher.page(label)
    app.pages.push(page)
    await waitFor(() => page.eval(`!!document.querySelector('#__lanvora > *')`), { what: `the page of ${label}` })
    return page
  }
  async function close(label, page) {
    await page.close()
    app.pages.splice(app.pages.indexOf(page), 1)
    await app.main.invoke('window:close', { label })
    await waitFor(async () => !(await labels()).includes(label), { what: `${label} to close` })
  }
  const noTooltip = (page, text) => waitFor(async () => !(await tooltipBox(page, text)), { what: `the tooltip ${text} gone` })

  test('after the tip of "开机自启", a click on "高级选项" opens the advanced window, whose labels keep their words whole', async () => {
    const main = app.main
    await untilText(main, '2.4.5')
    await hoverOn(main, '.el-checkbox', '开机自启')
    const tip = await untilTooltip(main, '自启后隐藏于托盘，不显示界面')
    const advanced = await boxOf(main, 'button', '高级选项')
    assert.ok(!overlaps(tip, advanced), `tip ${js(tip)} over 高级选项 ${js(advanced)}`)
    await pictures(main, 'reach-main-autostart-tip', () => untilTooltip(main, '自启后隐藏于托盘，不显示界面'))
    // Straight from the box to the button while the tip still shows.
    await clickAt(main, advanced.x, advanced.y)
    await opened('advance')
    const page = await pageOf('advance')
    for (const [label, name] of [['监听端口', 'reach-advance-port'], ['传输数据压缩算法', 'reach-advance-compression']]) {
      assert.equal(await linesOf(page, 'span', label), 1, label)
      await page.eval(`[...document.querySelectorAll('span')].find(e => e.textContent.trim() === ${js(label)}).scrollIntoView({ block: 'center' })`)
      await pictures(page, name)
    }
    await close('advance', page)
    await moveTo(main, 1, 1)
  })

  test('under the tip of "内核管理" the server list opens, and "其他公共服务器" closes it', async () => {
    const main = app.main
    const manager = await hoverOn(main, 'button', '内核管理')
    const tip = await untilTooltip(main, '请先停止自建服务和联机后再使用')
    const width = await main.eval('innerWidth')
    assert.ok(tip.left >= 0 && tip.right <= width && !overlaps(tip, manager), `tip ${js(tip)}, button ${js(manager)}`)
    await pictures(main, 'reach-main-manager-tip', () => untilTooltip(main, '请先停止自建服务和联机后再使用'))
    const servers = await boxOf(main, '.index-servers .el-select__wrapper')
    // The middle of the selection, right of the protocol choice inside it.
    await clickAt(main, servers.x + servers.width / 4, servers.y)
    const link = await boxOf(main, '.el-select-dropdown .el-link', '其他公共服务器')
    await pictures(main, 'reach-main-servers', () => settled(main))
    await clickAt(main, link.x, link.y)
    await opened('nodesList')
    await waitFor(() => main.eval(`![...document.querySelectorAll('.el-select-dropdown')].some(d => d.getClientRects().length > 0 && getComputedStyle(d.closest('.el-popper')).display !== 'none')`),
      { what: 'the server list to close' })
    const start = await boxOf(main, '.index-start .el-button-group > .el-button', '启动联机')
    assert.equal(await main.eval(`!!document.elementFromPoint(${start.x}, ${start.y}).closest('.index-start')`), true)
  })

  test('the failed node list says so below "刷新" and "添加选中", and "刷新" takes the click', async () => {
    const page = await pageOf('nodesList')
    const notice = await waitFor(() => page.eval(`(() => {
      const m = [...document.querySelectorAll('.el-message')].find(m => m.textContent.includes('获取节点数据失败'))
      if (!m || m.getAnimations().some(a => a.playState === 'running')) return null
      const r = m.getBoundingClientRect()
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }
    })()`), { what: 'the failure notice' })
    const refresh = await boxOf(page, 'button', '刷新')
    const add = await boxOf(page, 'button', '添加选中')
    assert.ok(!overlaps(notice, refresh) && !overlaps(notice, add), `notice ${js(notice)} over the buttons`)
    await pictures(page, 'reach-nodes-failed')
    const before = nodes.requests
    await clickAt(page, refresh.x, refresh.y)
    await waitFor(() => nodes.requests > before, { what: 'the refresh that "刷新" asked for' })
    await close('nodesList', page)
  })

  test('the import dialog ends inside the main window', async () => {
    const main = app.main
    await clickOn(main, '.index-actions button', '分享/导入')
    await clickOn(main, '.el-dropdown-menu__item', '导入联机配置')
    await waitFor(() => main.eval(`document.querySelector('.room-import')?.getAnimations().length === 0 && document.querySelector('.room-import').getClientRects().length > 0`),
      { what: 'the import dialog' })
    const { bottom, height, scrolls } = await main.eval(`(() => {
      const dialog = document.querySelector('.room-import'), overlay = dialog.closest('.el-overlay-dialog')
      return { bottom: dialog.getBoundingClientRect().bottom, height: innerHeight, scrolls: overlay.scrollHeight > overlay.clientHeight }
    })()`)
    assert.ok(bottom <= height && !scrolls, `the dialog ends at ${bottom}, the window at ${height}${scrolls ? ', and it scrolls' : ''}`)
    await pictures(main, 'reach-main-import')
    await clickOn(main, '.room-import .el-dialog__headerbtn')
    await waitFor(() => main.eval(`document.querySelector('.room-import')?.getClientRects().length === 0`), { what: 'the dialog closed' })
  })

  test('the IPv6 dialog takes the typing at once, and Enter confirms it', async () => {
    const main = app.main
    await clickOn(main, '.el-form-item__label button', 'V6')
    await waitFor(() => main.eval(`document.activeElement === document.querySelector('.index-ipv6 input')`), { what: 'the focus in the field' })
    await typeKeys(main, 'fe80::1')
    await pictures(main, 'reach-main-ipv6')
    await pressKey(main, 'Enter')
    await waitFor(() => main.eval(`document.querySelector('.index-ipv6').getClientRects().length === 0`), { what: 'the dialog closed by Enter' })
    assert.equal(await main.eval(`${STORE}.config.ipv6`), 'fe80::1')
  })

  test('the log window cuts a long line between words, and the tip "复制" shows at the right of its button', async () => {
    const main = app.main
    await clickOn(main, '.index-start .el-button-group > .el-button', '启动联机')
    await untilText(main, '停止联机')
    await clickOn(main, '.index-log')
    await opened('log')
    const page = await pageOf('log')
    await untilText(page, 'after 5 seconds')
    const rows = await page.eval(`[...document.querySelectorAll('.log-line')].map(r => r.textContent)`)
    const start = rows.findIndex(r => r.startsWith('connect to peer failed'))
    const pieces = rows.slice(start, rows.findIndex(r => r.endsWith('after 5 seconds')) + 1)
    assert.ok(pieces.length > 1, js(rows))
    assert.equal(pieces.join(''), LONG_LINE)
    for (const piece of pieces.slice(0, -1)) assert.match(piece, / $/, `${js(piece)} ends inside a word`)

    await hoverOn(page, '.log-line', 'connect to peer failed')
    const button = await hoverOn(page, '.copy-line')
    const tip = await untilTooltip(page, '复制')
    const width = await page.eval('innerWidth')
    assert.ok(tip.left >= button.right && tip.right <= width, `tip ${js(tip)}, button ${js(button)}, window ${width}`)
    await pictures(page, 'reach-log', async () => { await hoverOn(page, '.copy-line'); await untilTooltip(page, '复制') })
    await moveTo(page, 1, 1)
    await noTooltip(page, '复制')
    await close('log', page)
    await clickOn(main, '.index-start .el-button-group > .el-button', '停止联机')
    await untilText(main, '启动联机')
  })
})
