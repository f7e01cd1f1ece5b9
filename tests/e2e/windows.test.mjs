// The child windows as the main window opens them, on the harness's 1280 x 800 screen: where they
// land, the settings file that every listening window writes, a game's own cover over repeated
// openings, and the node list and tools windows drawn in light and dark.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import http from 'node:http'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { FIXTURES, waitFor } from './harness.mjs'
import { launcherSuite } from './suite.mjs'

const STORE = `document.getElementById('__lanvora').__vue_app__.config.globalProperties.$pinia._s.get('main')`
const FILE_SERVERS = ['file-a.example.invalid:11010', 'file-b.example.invalid:11010']
// A 1 x 1 PNG.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64')
const COVER_GAME = { id: 'cover-1', name: '封面游戏', exePath: '/bin/true', showImg: 'cover-1.png' }
const LONG_DESCRIPTION = '华东地区中继节点，带宽充足，延迟低，适合长时间联机游戏使用。\n维护时间：每周一凌晨三点至四点，期间可能短暂中断。'

// Answers its version; otherwise runs until it is stopped.
const CORE_SCRIPT = `if [ "$1" = "--version" ]; then echo "lanvora-core 2.4.5"; exit 0; fi
exec sleep 600
`

const node = (id, name, description = '') => ({
  id, name, protocol: 'tcp', address: `tcp://${name}.example.invalid:11010`, host: `${name}.example.invalid`, port: 11010,
  is_active: true, is_approved: true, current_health_status: 'healthy', usage_percentage: 30, health_percentage_24h: 99,
  last_response_time: 1000 * id, current_connections: 0, max_connections: 100, description,
})

function startNodesService(items) {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json; charset=utf-8' })
    res.end(JSON.stringify({ success: true, data: { items } }))
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({ server, port: server.address().port })))
}

// Clicks the first element of `selector` whose text holds `text`.
const click = (page, selector, text = '') =>
  page.eval(`(() => {
    const el = [...document.querySelectorAll(${JSON.stringify(selector)})].find(e => e.textContent.includes(${JSON.stringify(text)}))
    if (!el) return false
    el.click()
    return true
  })()`)

describe('child windows', () => {
  let service
  before(async () => {
    service = await startNodesService([node(1, 'alpha', LONG_DESCRIPTION), node(2, 'beta', '备用节点')])
  })
  const app = launcherSuite((folder) => {
    const lanvora = path.join(folder.prog, 'lanvora')
    // An installed core enables the main window's menu.
    const core = path.join(lanvora, 'lanvora-core')
    fs.copyFileSync(path.join(FIXTURES, 'fake-core'), core)
    fs.chmodSync(core, 0o755)
    fs.writeFileSync(`${core}.script`, CORE_SCRIPT)
    fs.writeFileSync(path.join(lanvora, 'config.json'), JSON.stringify({ serverUrl: FILE_SERVERS }, null, 4))
    fs.mkdirSync(path.join(lanvora, 'gameList'))
    fs.writeFileSync(path.join(lanvora, 'gameList', 'cover-1.png'), PNG)
    return { extraEnv: { LANVORA_GAME_NODES_API: `http://127.0.0.1:${service.port}`, LANVORA_GAME_RELEASES_API: 'http://127.0.0.1:9' } }
  })
  after(() => service?.server.close())

  const labels = async () => (await app.main.invoke('window:get_all_windows')).value
  const mainStore = (expr) => app.main.eval(`JSON.parse(JSON.stringify(${STORE}.${expr}))`)

  // The main window's ways to open each child (the member window needs a running core).
  const menu = async (item) => {
    await waitFor(() => click(app.main, '.index-start .el-dropdown__caret-button:not([disabled])'), { what: 'the menu' })
    await waitFor(() => click(app.main, '.el-dropdown-menu__item', item), { what: `the menu item ${item}` })
  }
  const OPENERS = {
    // The link sits at the foot of the server selection's list.
    nodesList: async () => {
      assert.ok(await click(app.main, '.index-servers .el-select__wrapper'))
      await waitFor(() => click(app.main, '.el-link', '其他公共服务器'), { what: 'the link to the node list' })
    },
    gameList: () => menu('本地游戏列表'),
    log: () => click(app.main, '.index-log'),
    cidr: () => menu('子网代理'),
    advance: () => click(app.main, 'button', '高级选项'),
    tool: () => click(app.main, 'button', '增强工具'),
    server: () => menu('自建服务器'),
  }

  // Opens `label` from the main window and answers its page once it has rendered.
  async function open(label) {
    await waitFor(async () => !(await labels()).includes(label), { what: `${label} to be closed` })
    await OPENERS[label]()
    await waitFor(async () => (await labels()).includes(label) && (await app.main.invoke('window:is_visible', { label })).value,
      { what: `${label} to open` })
    const page = await app.launcher.page(label)
    await waitFor(() => page.eval(`!!document.querySelector('#__lanvora > *')`), { what: `the page of ${label}` })
    return page
  }
  async function close(label, page) {
    await page.close()
    await app.main.invoke('window:close', { label })
    await waitFor(async () => !(await labels()).includes(label), { what: `${label} to close` })
  }

  // Screenshots of `page` in light and dark, `ready` awaited in each.
  async function screenshots(page, name, ready = async () => {}) {
    for (const scheme of ['dark', 'light']) {
      await app.main.eval(`localStorage.setItem('vueuse-color-scheme', '${scheme}')`)
      await waitFor(async () => (await page.eval(`document.documentElement.classList.contains('dark')`)) === (scheme === 'dark'),
        { what: `${name} in ${scheme}` })
      await ready()
      await page.screenshot(`windows-${name}-${scheme}`)
    }
  }

  test('every window writes lanvora/config.json with the servers the file held at start', async () => {
    await waitFor(async () => (await labels()).includes('storage-listener'), { what: 'the listener window' })
    // Its page listens once it has rendered.
    const listener = await app.launcher.page('storage-listener')
    app.pages.push(listener)
    await waitFor(() => listener.eval(`!!document.querySelector('#__lanvora > *')`), { what: 'the listener page' })
    await waitFor(async () => (await mainStore('config.serverUrl')).length === 2, { what: 'the file merged' })
    assert.deepEqual(await mainStore('config.serverUrl'), FILE_SERVERS)
    // The main window's change is written by the listener window, which never read the file.
    await app.main.eval(`(${STORE}.createConfigInLanvora = true, ${STORE}.config.serverUrl = ['${FILE_SERVERS[0]}'], ${STORE}.config.hostname = '写入者')`)
    const file = path.join(app.folder.prog, 'lanvora/config.json')
    await waitFor(() => JSON.parse(fs.readFileSync(file, 'utf8')).hostname === '写入者', { what: 'the written file' })
    await waitFor(() => fs.readdirSync(path.dirname(file)).every((n) => !n.endsWith('.tmp')), { what: 'the writes to end' })
    assert.deepEqual(JSON.parse(fs.readFileSync(file, 'utf8')).serverUrl, FILE_SERVERS)
  })

  test('every child window opened from the main window lies on its screen', async () => {
    const { workArea } = (await app.main.invoke('window:current_monitor')).value
    assert.deepEqual(workArea, { position: { x: 0, y: 0 }, size: { width: 1280, height: 800 } })
    for (const label of Object.keys(OPENERS)) {
      const page = await open(label)
      const { x, y } = (await app.main.invoke('window:outer_position', { label })).value
      const { width, height } = (await app.main.invoke('window:outer_size', { label })).value
      const where = JSON.stringify({ label, x, y, width, height })
      assert.ok(x >= 0 && y >= 0 && x + width <= 1280 && y + height <= 800, where)

      if (label === 'nodesList') {
        const rows = () => page.eval(`document.querySelectorAll('.el-table__body tr').length`)
        await waitFor(async () => (await rows()) === 2, { what: 'the nodes' })
        assert.match(await page.eval(`document.querySelector('.el-tag--info').textContent.trim()`), /^最后更新: \d{2}:\d{2}:\d{2}$/)
        const column = await page.eval(`[...document.querySelectorAll('.el-table__header th')].find(th => th.textContent.trim() === '描述').getBoundingClientRect().width`)
        assert.ok(column >= 200, `description column ${column} px`)
        await screenshots(page, 'nodes')
      }
      if (label === 'tool') {
        const options = () => page.eval(`[...document.querySelectorAll('.el-select-dropdown__item')].map(o => o.textContent.trim())`)
        await waitFor(async () => (await options()).length > 0, { what: 'the adapters' })
        assert.ok((await options()).every((o) => o !== ''), JSON.stringify(await options()))
        await page.eval(`document.querySelector('.el-select__wrapper').click(), true`)
        // The list drawn once it has faded in.
        await screenshots(page, 'tool', () => waitFor(() => page.eval(`document.getAnimations().length === 0`), { what: 'the list to settle' }))
      }
      await close(label, page)
    }
  })

  test("a game's own cover stays over repeated openings of the game list", async () => {
    await app.main.eval(`(${STORE}.gameList = [${JSON.stringify(COVER_GAME)}], true)`)
    for (let i = 0; i < 10; i++) {
      const page = await open('gameList')
      const loaded = `(() => { const img = document.querySelector('.game-cover'); return !!img && img.complete && img.naturalWidth > 0 && img.getAttribute('src') !== '/default.png' })()`
      // Either the cover shows or the page gave it up.
      await waitFor(() => page.eval(`${loaded} || ${STORE}.gameList[0].showImg !== 'cover-1.png'`), { what: `the cover at opening ${i + 1}` })
      assert.equal(await page.eval(`${STORE}.gameList[0].showImg`), 'cover-1.png', `opening ${i + 1}`)
      if (i === 0) await screenshots(page, 'games', () => waitFor(() => page.eval(loaded), { what: 'the cover' }))
      await close('gameList', page)
    }
    assert.equal((await mainStore('gameList'))[0].showImg, 'cover-1.png')
  })
})
