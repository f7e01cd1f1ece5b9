// The local game list with the real pointer and keyboard: cards keep their square covers and
// their buttons at any number of games while the list scrolls, and the add dialog refuses what
// cannot start a game or serve as a cover, the file chooser answered as a user answers it.
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import fs from 'node:fs'
import os from 'node:os'
import path from 'node:path'
import { promisify } from 'node:util'
import { after, before, describe, test } from 'node:test'
import { installFake, untilStartedUp, untilText, waitFor } from './harness.mjs'
import { boxOf, clickAt, clickOn, hoverOn, moveTo, pressKey, typeKeys } from './input.mjs'
import { noticesGone, pictures } from './pictures.mjs'
import { launcherSuite } from './suite.mjs'

const js = JSON.stringify
const STORE = `document.getElementById('__lanvora').__vue_app__.config.globalProperties.$pinia._s.get('main')`
const games = (n) => Array.from({ length: n }, (_, i) => ({ id: `g${i}`, name: `游戏 ${i + 1}`, exePath: `/nonexistent/game-${i + 1}`, showImg: '/default.png' }))

describe('game cards and the add dialog', () => {
  let dir
  before(() => { dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lanvora-games-')) })
  after(() => fs.rmSync(dir, { recursive: true, force: true }))
  // An installed core enables the main window's menu.
  const app = launcherSuite((folder) => {
    installFake(path.join(folder.prog, 'lanvora/lanvora-core'), 'fake-core', 'echo "lanvora-core 2.4.5"\n')
    return { extraEnv: { LANVORA_GAME_NODES_API: 'http://127.0.0.1:9', LANVORA_GAME_RELEASES_API: 'http://127.0.0.1:9' } }
  })
  let page

  // The file chooser of the launcher, a window of its own on the launcher's screen, answered by
  // typing the path and Enter on the keyboard of that screen.
  const x11 = promisify(execFile)
  const xdotool = (...args) => x11('xdotool', args, { timeout: 30000, env: { ...process.env, DISPLAY: app.launcher.xvfb.display } })
  const windowsShown = async () => (await xdotool('search', '--onlyvisible', '--name', '.*').catch(() => ({ stdout: '' }))).stdout.split('\n').filter(Boolean)
  async function choose(opening, file) {
    const known = new Set(await windowsShown())
    await opening()
    const [chooser] = await waitFor(async () => {
      const fresh = (await windowsShown()).filter(w => !known.has(w))
      return fresh.length ? fresh : null
    }, { what: 'the file chooser' })
    await xdotool('windowfocus', '--sync', chooser)
    await xdotool('type', '--delay', '15', file)
    await xdotool('key', 'Return')
    await waitFor(async () => !(await windowsShown()).includes(chooser), { what: 'the file chooser to close' })
  }

  const setGames = (n) => app.main.eval(`(${STORE}.$patch({ gameList: ${js(games(n))} }), true)`)
  const cards = () => page.eval(`[...document.querySelectorAll('.game-card')].map(c => {
    const body = c.querySelector('.game-card-body').getBoundingClientRect()
    return { width: body.width, height: body.height }
  })`)

  before(async () => {
    await untilStartedUp(app.main)
    await setGames(4)
    await clickOn(app.main, '.index-start .el-dropdown__caret-button')
    await clickOn(app.main, '.el-dropdown-menu__item', '本地游戏列表')
    page = await app.launcher.page('gameList')
    app.pages.push(page)
    await waitFor(async () => (await page.eval(`document.querySelectorAll('.game-card').length`)) === 4, { what: 'the cards' })
  })

  /** Hovers the card of `name` and clicks its "启动游戏"; answers the notice that follows. */
  async function start(name) {
    await noticesGone(page)
    await hoverOn(page, '.game-card', name)
    const button = await page.eval(`(() => {
      const card = [...document.querySelectorAll('.game-card')].find(c => c.textContent.includes(${js(name)}))
      const b = [...card.querySelectorAll('button')].find(b => b.textContent.includes('启动游戏'))
      const r = b.getBoundingClientRect()
      return { x: r.left + r.width / 2, y: r.top + r.height / 2, height: r.height }
    })()`)
    assert.ok(button.height >= 30, `启动游戏 of ${name} is ${button.height} px high`)
    await clickAt(page, button.x, button.y)
    await untilText(page, '执行文件不存在')
  }

  test('with 4 and with 10 games every cover stays square, and the list scrolls to reach the last card', async () => {
    for (const n of [4, 10]) {
      await setGames(n)
      await waitFor(async () => (await cards()).length === n, { what: `${n} cards` })
      for (const { width, height } of await cards()) assert.ok(Math.abs(width - height) <= 1, `${n} games: a cover of ${width} x ${height}`)
    }
    const scroll = await page.eval(`(() => { const v = document.querySelector('.game-scroll'); return { full: v.scrollHeight, shown: v.clientHeight } })()`)
    assert.ok(scroll.full > scroll.shown, js(scroll))
    await start('游戏 1')
    await pictures(page, 'gamecards-ten')

    // The wheel over the list brings the last row into view.
    const list = await boxOf(page, '.game-scroll')
    await moveTo(page, list.x, list.y)
    await waitFor(async () => {
      await page.client.Input.dispatchMouseEvent({ type: 'mouseWheel', x: list.x, y: list.y, deltaX: 0, deltaY: 400 })
      return page.eval(`(() => { const v = document.querySelector('.game-scroll'); return v.scrollTop + v.clientHeight >= v.scrollHeight - 1 })()`)
    }, { what: 'the end of the list' })
    await start('游戏 10')
    await moveTo(page, 1, 1)
  })

  test('the add dialog refuses a blank path, a folder and a cover that is no image; "浏览" clears the path\'s error', async () => {
    const program = path.join(dir, 'my-game')
    fs.writeFileSync(program, '#!/bin/sh\n', { mode: 0o755 })
    const fakeCover = path.join(dir, 'cover.png')
    fs.writeFileSync(fakeCover, 'this is text, not a picture\n')
    await noticesGone(page)
    await clickOn(page, 'button', '新增游戏')
    await waitFor(() => page.eval(`document.querySelector('.el-dialog')?.getAnimations().length === 0`), { what: 'the dialog' })
    const error = () => page.eval(`document.querySelector('.el-dialog .el-form-item.is-error .el-form-item__error')?.textContent.trim() ?? ''`)
    const count = () => page.eval(`${STORE}.gameList.length`)
    const stored = await count()

    await clickOn(page, '[placeholder="请输入游戏名字"]')
    await typeKeys(page, 'Game A')
    await clickOn(page, '.el-dialog button', '保存')
    await waitFor(async () => (await error()) === '请选择游戏执行文件', { what: 'the missing path' })
    await choose(() => clickOn(page, '.el-dialog button', '浏览'), program)
    await waitFor(async () => (await page.eval(`document.querySelector('[placeholder="请选择游戏执行文件"]').value`)) === program, { what: 'the chosen path' })
    await waitFor(async () => (await error()) === '', { what: 'the error to go' })

    const path_ = async (text) => {
      await clickOn(page, '[placeholder="请选择游戏执行文件"]')
      await page.client.Input.dispatchKeyEvent({ type: 'keyDown', key: 'a', code: 'KeyA', modifiers: 2, windowsVirtualKeyCode: 65 })
      await page.client.Input.dispatchKeyEvent({ type: 'keyUp', key: 'a', code: 'KeyA', modifiers: 2, windowsVirtualKeyCode: 65 })
      await pressKey(page, 'Backspace')
      await typeKeys(page, text)
    }
    for (const [typed, refusal] of [['   ', '请选择游戏执行文件'], [dir, '执行文件不能是文件夹，请选择游戏的程序文件']]) {
      await path_(typed)
      await clickOn(page, '.el-dialog button', '保存')
      await waitFor(async () => (await error()) === refusal, { what: `the refusal of ${js(typed)}` })
      assert.equal(await count(), stored)
    }
    await pictures(page, 'gamecards-dialog-folder')

    await choose(() => clickOn(page, '.el-dialog .dialog-cover img'), fakeCover)
    await untilText(page, '所选文件不是图片')
    assert.equal(await page.eval(`document.querySelector('.el-dialog .dialog-cover-remove') === null`), true)
    assert.deepEqual(fs.existsSync(path.join(app.folder.prog, 'lanvora/gameList')) ? fs.readdirSync(path.join(app.folder.prog, 'lanvora/gameList')) : [], [])
    await pictures(page, 'gamecards-dialog-cover')

    await path_(program)
    await clickOn(page, '.el-dialog button', '保存')
    await waitFor(async () => (await count()) === stored + 1, { what: 'the game saved' })
    assert.equal(await page.eval(`${STORE}.gameList.at(-1).exePath`), program)
  })
})
