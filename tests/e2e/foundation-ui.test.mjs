// The interface's foundation in the running program: the store `main` kept in step between
// windows through storage events, the settings file, the protected passwords, the child windows
// on their routes with the shared layout and dark mode, and Chinese text drawn with real glyphs.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { makeProgramFolder, startLauncher, waitFor } from './harness.mjs'

const KEY = '__kzp_persisted_main'
// The page's own store instance, reached through the app that pinia is installed in.
const STORE = `document.getElementById('__lanvora').__vue_app__.config.globalProperties.$pinia._s.get('main')`
const CHILDREN = {
  nodesList: '公共服务器节点', gameList: '本地游戏列表', member: '成员列表', log: '联机日志', cidr: '子网代理',
  advance: '高级选项', tool: '增强工具', server: '自建服务器',
}

describe('interface foundation', () => {
  let folder, launcher, main, listener
  const configJson = () => path.join(folder.prog, 'lanvora/config.json')

  // Opens the window `label` on its route unless it is open already (the main page may open the
  // hidden listener itself at start) and answers its page.
  async function windowPage(label, options = {}) {
    const labels = (await main.invoke('window:get_all_windows')).value
    if (!labels.includes(label)) {
      const made = await main.invoke('webview:create_webview_window', { label, options: { url: `#/${label}`, ...options } })
      assert.equal(made.ok, true, JSON.stringify(made))
    }
    const page = await launcher.page(label)
    // The route's page is loaded after the app mounts; it has run its set-up once it rendered.
    await waitFor(() => page.eval(`!!document.querySelector('#__lanvora > *')`), { what: `the page of ${label}` })
    return page
  }

  before(async () => {
    folder = makeProgramFolder()
    launcher = await startLauncher(folder)
    main = await launcher.page()
    await waitFor(() => main.eval(`!!document.querySelector('#__lanvora > *')`), { what: 'the main page' })
    // The main page opens the hidden listener window last at start.
    await waitFor(async () => (await main.invoke('window:get_all_windows')).value.includes('storage-listener'), { what: 'the listener window' })
    listener = await windowPage('storage-listener')
  })

  after(async () => {
    await listener?.close()
    await main?.close()
    await launcher?.stop()
  })

  test('a change in one window reaches the store of a listening window', async () => {
    await main.eval(`${STORE}.config.hostname = '玩家一'`)
    await waitFor(async () => (await listener.eval(`${STORE}.config.hostname`)) === '玩家一', { what: 'the listener to take the change' })
  })

  test('the stored record never holds a room password in clear, and other windows read it back', async () => {
    await main.eval(`(${STORE}.config.networkPassword = 'room-secret-一', ${STORE}.serverConfig.privateNetworkPassword = 'relay-secret-二')`)
    await waitFor(async () => (await listener.eval(`${STORE}.serverConfig.privateNetworkPassword`)) === 'relay-secret-二', { what: 'the password in the listener' })
    assert.equal(await listener.eval(`${STORE}.config.networkPassword`), 'room-secret-一')
    const record = await main.eval(`localStorage.getItem('${KEY}')`)
    assert.doesNotMatch(record, /room-secret|relay-secret/)
    const parsed = JSON.parse(record)
    assert.match(parsed.config.networkPassword, /^lvsec1:/)
    assert.match(parsed.serverConfig.privateNetworkPassword, /^lvsec1:/)

    // A record holding a clear password (an older launcher's) is protected at the next write.
    await main.eval(`(() => {
      const r = JSON.parse(localStorage.getItem('${KEY}'))
      r.config.networkPassword = 'old-clear-pw'
      localStorage.setItem('${KEY}', JSON.stringify(r))
      ${STORE}.$hydrate()
    })()`)
    assert.equal(await main.eval(`${STORE}.config.networkPassword`), 'old-clear-pw')
    await main.eval(`${STORE}.config.hostname = '玩家二'`)
    await waitFor(async () => !(await main.eval(`localStorage.getItem('${KEY}')`)).includes('old-clear-pw'), { what: 'the clear password to be protected' })
  })

  test('lanvora/config.json follows a change when createConfigInLanvora is set, readable by its owner only', async () => {
    await main.eval(`(${STORE}.createConfigInLanvora = true, ${STORE}.config.hostname = '写入文件')`)
    const text = await waitFor(() => {
      const t = fs.existsSync(configJson()) && fs.readFileSync(configJson(), 'utf8')
      return t && JSON.parse(t).hostname === '写入文件' && t
    }, { what: 'lanvora/config.json' })
    assert.equal(fs.statSync(configJson()).mode & 0o777, 0o600)
    const file = JSON.parse(text)
    assert.deepEqual(Object.keys(file).slice(0, 3), ['serverUrl', 'enableCustomListener', 'customListenerData'])
    assert.equal(file.networkPassword, 'old-clear-pw') // the core reads it from here
    assert.match(text, /^\{\n {4}"serverUrl"/)
    // Every listening window writes the file (main and the storage listener): one may still be writing.
    await waitFor(() => fs.readdirSync(path.dirname(configJson())).filter((n) => n.endsWith('.tmp')).length === 0,
      { what: 'no temporary file left' })
  })

  test('the listener window stays hidden, and opening a child twice toggles it', async () => {
    const labels = async () => (await main.invoke('window:get_all_windows')).value
    const visible = async (label) => (await main.invoke('window:is_visible', { label })).value
    assert.equal(await visible('storage-listener'), false)
    assert.equal((await labels()).filter((l) => l === 'storage-listener').length, 1)
    const clickAdvance = () => main.eval(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '高级选项').click()`)
    await clickAdvance()
    await waitFor(async () => (await labels()).includes('advance') && (await visible('advance')), { what: 'advance to open' })
    const advance = await launcher.page('advance')
    assert.equal(await advance.eval('location.hash'), '#/advance')
    await advance.close()
    await clickAdvance()
    await waitFor(async () => !(await labels()).includes('advance'), { what: 'advance to close' })
  })

  test('every child window shows its route in the shared layout and follows the dark mode', async () => {
    const pages = []
    try {
      for (const [label, title] of Object.entries(CHILDREN)) {
        const page = await windowPage(label, { title, width: 400, height: 300 })
        pages.push(page)
        assert.equal(await page.eval('location.hash'), `#/${label}`)
        // The layout keeps the web view's menu off everything but text inputs.
        assert.equal(await page.eval(`(() => {
          const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true })
          document.body.dispatchEvent(e)
          return e.defaultPrevented
        })()`), true)
      }
      await main.eval(`localStorage.setItem('vueuse-color-scheme', 'dark')`)
      for (const page of pages)
        await waitFor(() => page.eval(`document.documentElement.classList.contains('dark')`), { what: 'dark mode in every window' })
      await main.eval(`localStorage.setItem('vueuse-color-scheme', 'light')`)
      for (const page of pages)
        await waitFor(async () => !(await page.eval(`document.documentElement.classList.contains('dark')`)), { what: 'light mode in every window' })
    }
    finally {
      for (const page of pages) await page.close()
    }
  })

  test('the main window draws Chinese text with a CJK font and emoji with a colour emoji font', async () => {
    await main.screenshot('foundation-ui-main')
    await main.client.DOM.enable()
    await main.client.CSS.enable()
    for (const [text, family, glyphs] of [['虚拟组网联机', /CJK/i, 6], ['玩家🎮🙂', /Emoji/i, 2]]) {
      await main.eval(`(() => {
        const p = document.createElement('p')
        p.id = 'font-probe'
        p.textContent = ${JSON.stringify(text)}
        p.style.cssText = 'position:fixed;left:0;top:0;font-size:32px;background:#fff;color:#000'
        document.body.appendChild(p)
      })()`)
      const { root } = await main.client.DOM.getDocument()
      const { nodeId } = await main.client.DOM.querySelector({ nodeId: root.nodeId, selector: '#font-probe' })
      const { fonts } = await main.client.CSS.getPlatformFontsForNode({ nodeId })
      assert.ok(fonts.some((f) => family.test(f.familyName) && f.glyphCount >= glyphs), `${text}: ${JSON.stringify(fonts)}`)
      await main.eval(`document.getElementById('font-probe').remove()`)
    }
  })
})
