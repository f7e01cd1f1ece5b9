// Look-ups that fail end their wait with a word: the core manager and the node list against
// loopback services that fail, driven with real clicks; and a fresh start that loads what its
// page preloads and logs no expected absence as an error.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { after, describe, test } from 'node:test'
import { untilStartedUp, untilText, waitFor, clickText } from './harness.mjs'
import { clickOn } from './input.mjs'
import { noticesGone, pictures } from './pictures.mjs'
import { launcherSuite } from './suite.mjs'

const js = JSON.stringify
const hasClass = (page, selector, name) => page.eval(`!!document.querySelector(${js(selector)})?.classList.contains(${js(name)})`)

const release = (tag) => ({
  tag_name: tag, name: tag, prerelease: false, id: 1,
  assets: [{ name: `lanvora-linux-x86_64-${tag}.zip`, browser_download_url: `http://127.0.0.1:9/${tag}.zip` }],
})
const node = (id, name) => ({
  id, name, protocol: 'tcp', address: `tcp://${name}.example.invalid:11010`, host: `${name}.example.invalid`, port: 11010,
  is_active: true, is_approved: true, current_health_status: 'healthy', usage_percentage: 30, health_percentage_24h: 99,
  last_response_time: 1000 * id, current_connections: 0, max_connections: 100, description: '',
})

/**
 * A loopback service whose answer is chosen by `mode`: "down" drops the connection, "held" keeps
 * the request waiting until `release()`, any other mode is answered by `answer(mode, res)`.
 */
function service(answer) {
  const s = { mode: 'down', held: [], requests: 0 }
  s.server = http.createServer((req, res) => {
    s.requests++
    if (s.mode === 'down') return req.socket.destroy()
    if (s.mode === 'held') return s.held.push(res)
    answer(s.mode, res)
  })
  s.release = (mode) => {
    s.mode = mode
    for (const res of s.held.splice(0)) answer(mode, res)
  }
  s.url = () => `http://127.0.0.1:${s.server.address().port}`
  return s
}

const releases = service((mode, res) => {
  res.writeHead(200, { 'Content-Type': 'application/json' })
  res.end(js([release('v1.0.0')]))
})
const nodes = service((mode, res) => {
  if (mode === '500') {
    res.writeHead(500, { 'Content-Length': 0 })
    return res.end()
  }
  res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' })
  res.end({ unsuccessful: js({ success: false }), empty: '', list: js({ success: true, data: { items: [node(1, 'alpha')] } }) }[mode])
})

describe('waits that end with a word', () => {
  const app = launcherSuite(async () => {
    nodes.mode = '500'
    for (const s of [releases, nodes]) await new Promise((r) => s.server.listen(0, '127.0.0.1', r))
    return { extraEnv: { LANVORA_GAME_RELEASES_API: releases.url(), LANVORA_GAME_NODES_API: nodes.url() } }
  })
  after(() => {
    for (const s of [releases, nodes]) s.server.close()
  })

  test('a fresh start loads every file its page preloads and logs no missing core as an error', async () => {
    await untilStartedUp(app.main)
    const preloaded = await app.main.eval(`[...document.querySelectorAll('link[rel=modulepreload], link[rel=preload]')].map(l => l.href)`)
    assert.ok(preloaded.length > 5, js(preloaded))
    const failed = await app.main.eval(`Promise.all(${js(preloaded)}.map(u => fetch(u).then(r => r.ok ? '' : u, () => u))).then(l => l.filter(Boolean))`)
    assert.deepEqual(failed, [])
    assert.doesNotMatch(app.launcher.output, /Failed to load module script/)
    const log = path.join(app.folder.prog, 'lanvora/guiLogs/lanvora-game.log')
    const records = fs.existsSync(log) ? fs.readFileSync(log, 'utf8') : ''
    assert.doesNotMatch(records, /os error 2/)
    // The look-up of the releases failed at start: the window tells it when the manager opens.
    assert.doesNotMatch(records, /内核列表获取失败/)
  })

  test('the core manager says why the releases could not be looked up, and 刷新 tries again with a visible wait', async () => {
    const main = app.main
    await clickOn(main, 'button', '内核管理')
    await untilText(main, '内核列表获取失败: error sending request for url')
    assert.match(await main.eval(`document.querySelector('.core-list-failure').textContent`), /请点击"刷新"重试/)
    assert.equal(await hasClass(main, '.core-list-refresh', 'is-loading'), false)

    // The choice says the same instead of a look-up that would never end.
    await clickOn(main, '.el-dialog .el-select__wrapper')
    await waitFor(async () => (await main.eval(`[...document.querySelectorAll('.el-select-dropdown__empty')].find(e => e.offsetParent)?.textContent ?? ''`)).includes('内核列表获取失败'),
      { what: 'the failure in the empty choice' })
    await clickOn(main, '.el-dialog .el-select__wrapper')
    await clickOn(main, '.el-dialog__footer button', '安装选中内核')
    await waitFor(async () => (await main.eval(`[...document.querySelectorAll('.el-message')].map(m => m.textContent).join()`)).includes('内核列表获取失败'),
      { what: 'the failure named by 安装选中内核' })
    await noticesGone(main)
    await pictures(main, 'waits-core-manager-failed')

    releases.mode = 'held'
    await clickOn(main, '.core-list-refresh', '刷新')
    await waitFor(() => hasClass(main, '.core-list-refresh', 'is-loading'), { what: '刷新 loading' })
    assert.equal(await main.eval(`!!document.querySelector('.core-list-failure')`), false)
    await pictures(main, 'waits-core-manager-loading')
    releases.release('up')
    await waitFor(async () => !(await hasClass(main, '.core-list-refresh', 'is-loading')), { what: 'the end of the loading' })
    assert.equal(await main.eval(`document.querySelector('.core-list-failure')?.textContent ?? ''`), '')
    await clickOn(main, '.el-dialog .el-select__wrapper')
    await waitFor(() => main.eval(`[...document.querySelectorAll('.el-select-dropdown__item')].some(o => o.offsetParent && o.textContent.includes('v1.0.0'))`),
      { what: 'the release offered' })
    await clickOn(main, '.el-select-dropdown__item', 'v1.0.0')
    await clickOn(main, '.el-dialog__footer button', '取消')
    await waitFor(() => main.eval(`![...document.querySelectorAll('.el-dialog')].some(d => d.offsetParent)`), { what: 'the dialog closed' })
  })

  test('the node list says why a refresh brought no list, and 刷新 shows its wait', async () => {
    // The link at the foot of the server choice opens the window.
    await clickText(app.main, '.index-servers .el-select__wrapper')
    await clickText(app.main, '.el-link', '其他公共服务器')
    const page = await app.launcher.page('nodesList')
    app.pages.push(page)
    const emptyText = () => page.eval(`document.querySelector('.el-table__empty-text')?.textContent.trim()`)
    await waitFor(async () => (await emptyText()) === '获取节点数据失败: HTTP request failed with status: 500 Internal Server Error',
      { what: 'the failed first refresh in the table' })
    await untilText(page, '获取节点数据失败: HTTP request failed with status: 500 Internal Server Error')
    await noticesGone(page)
    await pictures(page, 'waits-nodes-failed')

    const cases = [
      ['unsuccessful', '获取节点数据失败: 服务未成功应答'],
      ['empty', '获取节点数据失败: 服务的应答为空'],
    ]
    for (const [mode, shown] of cases) {
      await noticesGone(page)
      nodes.mode = 'held'
      const before = nodes.requests
      await clickOn(page, '.nodes-refresh', '刷新')
      await waitFor(() => hasClass(page, '.nodes-refresh', 'is-loading'), { what: '刷新 loading' })
      await waitFor(() => nodes.requests > before, { what: 'the request' })
      nodes.release(mode)
      await untilText(page, shown)
      await waitFor(async () => !(await hasClass(page, '.nodes-refresh', 'is-loading')), { what: 'the end of the loading' })
      assert.equal(await emptyText(), shown)
    }

    await noticesGone(page)
    nodes.mode = 'list'
    await clickOn(page, '.nodes-refresh', '刷新')
    await waitFor(() => page.eval(`document.querySelector('.el-table__body')?.textContent.includes('alpha')`), { what: 'the list' })
  })
})
