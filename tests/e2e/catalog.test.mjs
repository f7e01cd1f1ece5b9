// The catalogue and tool windows against the real launcher: public nodes from a loopback
// node-list service, a game started from the list, this machine's interfaces, and an advanced
// option that reaches the core's command line.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import http from 'node:http'
import os from 'node:os'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { FIXTURES, waitFor } from './harness.mjs'
import { launcherSuite } from './suite.mjs'

const node = (id, name, over = {}) => ({
  id,
  name,
  protocol: 'tcp',
  address: `tcp://${name}.example.invalid:11010`,
  host: `${name}.example.invalid`,
  port: 11010,
  is_active: true,
  is_approved: true,
  current_health_status: 'healthy',
  usage_percentage: 10,
  health_percentage_24h: 99,
  last_response_time: 1000 * id,
  current_connections: 0,
  max_connections: 100,
  description: '',
  ...over,
})

// A node-list service on loopback that answers every request with one page of nodes.
function startNodesService(items) {
  const requests = []
  const server = http.createServer((req, res) => {
    requests.push(req.url)
    res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' })
    res.end(JSON.stringify({ success: true, data: { items } }))
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, requests, port: server.address().port })))
}

// The store `main` of a page, read from its Pinia instance.
const storeOf = (page, expr) =>
  page.eval(`(() => { const s = document.getElementById('__lanvora').__vue_app__.config.globalProperties.$pinia.state.value.main; return JSON.parse(JSON.stringify(${expr})) })()`)

// Clicks the element the selector names (its text containing `text`, when given) in the page.
const click = (page, selector, text) =>
  page.eval(`(() => {
    const el = [...document.querySelectorAll(${JSON.stringify(selector)})].find(e => ${JSON.stringify(text ?? '')} === '' || e.textContent.includes(${JSON.stringify(text ?? '')}))
    if (!el) return false
    el.click()
    return true
  })()`)

// Types `value` into the input with the placeholder as a user would (input events).
const type = (page, placeholder, value) =>
  page.eval(`(() => {
    const el = document.querySelector('[placeholder=${JSON.stringify(placeholder)}]')
    el.value = ${JSON.stringify(value)}
    el.dispatchEvent(new Event('input', { bubbles: true }))
    el.dispatchEvent(new Event('blur'))
    return true
  })()`)

// Answers its version; otherwise runs until it is stopped.
const CORE_SCRIPT = `if [ "$1" = "--version" ]; then echo "lanvora-core 2.4.5"; exit 0; fi
exec sleep 600
`

describe('catalogue and tool windows', () => {
  // The node-list service is up before the launcher starts and closed after it stopped.
  let service
  before(async () => {
    service = await startNodesService([node(1, 'alpha'), node(2, 'beta'), node(3, 'gamma'), node(4, 'sick', { current_health_status: 'down' })])
  })
  const app = launcherSuite(() => {
    fs.copyFileSync(path.join(FIXTURES, 'fake-core'), core())
    fs.chmodSync(core(), 0o755)
    fs.writeFileSync(`${core()}.script`, CORE_SCRIPT)
    // The release look-ups go to a closed loopback port, never outside.
    return { extraEnv: { LANVORA_GAME_NODES_API: `http://127.0.0.1:${service.port}`, LANVORA_GAME_RELEASES_API: 'http://127.0.0.1:9' } }
  })
  after(() => service?.server.close())
  const core = () => path.join(app.folder.prog, 'lanvora/lanvora-core')

  // The command lines of the core's runs other than the version query.
  const joins = () => fs.readdirSync(path.dirname(core()))
    .map((f) => /^lanvora-core\.(\d+)\.argv$/.exec(f))
    .filter(Boolean)
    .map((m) => fs.readFileSync(path.join(path.dirname(core()), m[0]), 'utf8').split('\0').slice(0, -1))
    .filter((argv) => argv[0] !== '--version')

  async function open(label, width = 800, height = 600) {
    const made = await app.main.invoke('webview:create_webview_window', {
      label, options: { url: `#/${label}`, parent: 'main', title: label, width, height },
    })
    assert.deepEqual(made, { ok: true, value: null })
    const page = await app.launcher.page(label)
    app.pages.push(page)
    await waitFor(() => page.eval(`document.querySelector('#__lanvora')?.children.length > 0`), { what: `the ${label} page` })
    return page
  }

  test('two nodes chosen in the node list become relay servers of the main window', async () => {
    const nodes = await open('nodesList', 1000, 600)
    const rows = () => nodes.eval(`[...document.querySelectorAll('.el-table__body tr')].map(r => r.querySelectorAll('td')[1].textContent.trim())`)
    await waitFor(async () => (await rows()).length === 3, { what: 'the healthy nodes' })
    assert.deepEqual(await rows(), ['alpha', 'beta', 'gamma'])
    assert.match(service.requests[0], /^\/api\/nodes\?page=1&per_page=1000$/)
    await nodes.eval(`[...document.querySelectorAll('.el-table__body tr')].slice(1).forEach(r => r.click()), true`)
    await waitFor(() => click(nodes, 'button:not([disabled])', '添加选中 (2)'), { what: 'the add button for two' })
    await nodes.screenshot('catalog-nodes')
    const servers = ['beta.example.invalid:11010', 'gamma.example.invalid:11010']
    // The form's server selection: the added servers come first, and the first is the tag shown.
    await waitFor(async () => {
      const chosen = await storeOf(app.main, 's.config.serverUrl')
      return servers.every((s, i) => chosen[i] === s)
    }, { what: 'the servers in the main window' })
    const firstTag = await app.main.eval(`document.querySelector('.index-servers > .el-select__wrapper > .el-select__selection > .el-select__selected-item .el-tag')?.textContent.trim()`)
    assert.equal(firstTag, servers[0])
    for (const s of servers) assert.ok((await storeOf(app.main, 's.basePeers')).includes(s))
    await app.main.screenshot('catalog-main-servers')
  })

  test('a game added in the dialog starts through the open operation', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lanvora-game-'))
    const program = path.join(dir, 'my game')
    const marker = path.join(dir, 'started')
    fs.writeFileSync(program, `#!/bin/sh\npwd > "${marker}"\n`, { mode: 0o755 })
    const games = await open('gameList')
    assert.ok(await click(games, 'button', '新增游戏'))
    await waitFor(() => games.eval(`!!document.querySelector('[placeholder="请输入游戏名字"]')`), { what: 'the dialog' })
    await type(games, '请输入游戏名字', 'My Game')
    await type(games, '请选择游戏执行文件', program)
    assert.ok(await click(games, '.el-dialog button', '保存'))
    await waitFor(async () => (await storeOf(games, 's.gameList.length')) === 1, { what: 'the stored game' })
    assert.equal(await storeOf(games, 's.gameList[0].exePath'), program)
    await waitFor(() => click(games, '.game-card button', '启动游戏'), { what: 'the card' })
    await waitFor(() => fs.existsSync(marker), { what: 'the game to start' })
    assert.equal(fs.readFileSync(marker, 'utf8').trim(), dir)
    await games.screenshot('catalog-games')
  })

  test('the tools window lists the interfaces of this machine', async () => {
    const tool = await open('tool', 460, 480)
    assert.ok(await click(tool, 'button', '查询网卡信息'))
    const names = () => tool.eval(`[...document.querySelectorAll('#pane-netcard .el-table__body tr')].map(r => r.querySelector('td').textContent.trim())`)
    await waitFor(async () => (await names()).length > 0, { what: 'the interface table' })
    assert.ok((await names()).includes('lo'), JSON.stringify(await names()))
    await tool.screenshot('catalog-tool')
  })

  test('an advanced option changed in its window reaches the core at the next join', async () => {
    const advance = await open('advance', 600, 380)
    assert.ok(await click(advance, '.el-checkbox', '开启多线程'))
    await waitFor(async () => (await storeOf(app.main, 's.config.multiThread')) === true, { what: 'the option in the main window' })
    await app.main.eval(`(() => {
      const input = document.querySelector('.index-room-name input')
      input.value = 'e2e 房间'
      input.dispatchEvent(new Event('input', { bubbles: true }))
      return true
    })()`)
    await waitFor(() => click(app.main, '.index-start button:not([disabled])', '启动联机'), { what: 'the start button' })
    const [argv] = await waitFor(() => (joins().length ? joins() : null), { what: 'the core to start' })
    const at = argv.indexOf('--multi-thread')
    assert.ok(at >= 0, JSON.stringify(argv))
    assert.equal(argv[at + 1], 'true')
    await waitFor(() => click(app.main, '.index-start button', '停止联机'), { what: 'the stop button' })
  })
})
