// Fields checked like their siblings, and the notice that names how a core ended: the advanced,
// subnet-proxy and tools windows against bad input, and a core killed under a running room.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, describe, test } from 'node:test'
import { installFake, untilStartedUp, waitFor, clickText } from './harness.mjs'
import { clickOn, type } from './input.mjs'
import { noticesGone, pictures, setTheme, settled } from './pictures.mjs'
import { launcherSuite } from './suite.mjs'

const js = JSON.stringify
// An error line first, minutes before the end in the field; then the room is joined.
const CORE_SCRIPT = `if [ "$1" = "--version" ]; then echo "lanvora-core 2.4.5"; exit 0; fi
printf 'connection failed to 1.2.3.4\\nnew peer connection added\\n'
exec sleep 600
`
const END_NOTICE = '内核已退出 (信号 9 SIGKILL)，最后的错误输出: connection failed to 1.2.3.4'

const notices = (page) => page.eval(`[...document.querySelectorAll('.el-message__content')].map(m => m.textContent.trim())`)
const untilNotice = (page, text) => waitFor(async () => (await notices(page)).includes(text), { what: js(text) })
const state = (page) => page.eval(`document.querySelector('.index-state').textContent.trim()`)

describe('checked fields and the end notice', () => {
  const core = () => path.join(app.folder.prog, 'lanvora/lanvora-core')
  const app = launcherSuite(() => {
    installFake(core(), 'fake-core', CORE_SCRIPT)
    return { extraEnv: { LANVORA_GAME_RELEASES_API: 'http://127.0.0.1:9', LANVORA_GAME_NODES_API: 'http://127.0.0.1:9' } }
  })
  // The runs of the core other than its version queries, by process id.
  const runs = () => fs.readdirSync(path.dirname(core())).filter(n => /^lanvora-core\.\d+\.argv$/.test(n))
    .filter(n => !fs.readFileSync(path.join(path.dirname(core()), n), 'utf8').startsWith('--version\0'))
    .map(n => Number(n.split('.')[1]))
  after(() => {
    for (const pid of app.folder ? runs() : []) try { process.kill(pid, 'SIGKILL') } catch {}
  })

  async function openWindow(label, open) {
    await open()
    const page = await app.launcher.page(label)
    app.pages.push(page)
    await waitFor(() => page.eval(`!!document.querySelector('#__lanvora > *')`), { what: `the page of ${label}` })
    return page
  }

  test('the advanced window refuses a listening port that is no port, and no core starts with it', async () => {
    await untilStartedUp(app.main)
    await waitFor(async () => (await app.main.eval(`document.querySelector('.index-core-version')?.textContent.trim()`)) === '2.4.5',
      { what: 'the core version' })
    const page = await openWindow('advance', () => clickText(app.main, 'button', '高级选项'))
    await clickOn(page, '.el-checkbox', '自定义监听地址')
    await type(page, '.advance-port input', 'abc')
    await waitFor(async () => (await page.eval(`document.querySelector('.advance-port-error')?.textContent.trim()`)) === '端口应为1-65535之间的数字',
      { what: 'the port refused in its field' })
    await page.eval(`document.querySelector('.advance-port input').scrollIntoView({ block: 'center' })`)
    await pictures(page, 'checks-advance-port')

    await clickOn(app.main, '.index-start .el-button-group > .el-button', '启动联机')
    await untilNotice(app.main, '端口应为1-65535之间的数字')
    assert.deepEqual(runs(), [])
    assert.equal(await state(app.main), '未联机')
    await type(page, '.advance-port input', '11010')
    await waitFor(() => page.eval(`!document.querySelector('.advance-port-error')`), { what: 'the port taken' })
    await clickOn(page, '.el-checkbox', '自定义监听地址')
  })

  test('the subnet-proxy window marks the lines that are no subnet, as text', async () => {
    const page = await openWindow('cidr', async () => {
      await clickText(app.main, '.index-start .el-dropdown__caret-button')
      await clickText(app.main, '.el-dropdown-menu__item', '子网代理')
    })
    await type(page, 'textarea', '192.168.1.0/24\nnot-a-cidr\n<b>10.0.0.0/8</b>')
    await waitFor(async () => (await page.eval(`document.querySelector('.cidr-refused')?.textContent`)) ===
      '以下行不是网段(例如 192.168.1.0/24)，联机时不会使用: not-a-cidr、<b>10.0.0.0/8</b>', { what: 'the marked lines' })
    assert.equal(await page.eval(`!!document.querySelector('.cidr-refused b')`), false)
    await pictures(page, 'checks-cidr-refused')
    await type(page, 'textarea', '')
  })

  test('the tools window refuses a metric outside 1-9999 with a message', async () => {
    const page = await openWindow('tool', () => clickText(app.main, 'button', '增强工具'))
    await clickOn(page, 'button', '查询网卡信息')
    await clickOn(page, '#pane-netcard .el-table__body tr')
    await waitFor(() => page.eval(`!!document.querySelector('.metric-field input')`), { what: 'the metric field' })
    await pictures(page, 'checks-tool-metric', async () => {
      await noticesGone(page)
      for (const typed of ['abc', '0']) {
        await type(page, '.metric-field input', typed)
        await clickOn(page, 'button', '保存')
        await untilNotice(page, '跃点应为1-9999之间的数字')
      }
    })
  })

  test('a core killed under a joined room: the notice names the signal, then the last error line', async () => {
    const main = app.main
    // Once in each theme: the notice is gone before a theme could be switched under it.
    for (const mode of ['light', 'dark']) {
      await noticesGone(main)
      await setTheme(main, mode)
      const before = runs()
      await clickOn(main, '.index-start .el-button-group > .el-button', '启动联机')
      await waitFor(async () => (await state(main)) === '联机成功', { what: 'the room joined' })
      process.kill(runs().find(p => !before.includes(p)), 'SIGKILL')
      await untilNotice(main, END_NOTICE)
      await waitFor(async () => (await state(main)) === '未联机', { what: 'the room left' })
      await settled(main)
      await main.screenshot(`checks-end-notice-${mode}`)
    }
    await setTheme(main, 'light')
  })
})
