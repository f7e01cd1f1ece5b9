// The program on a Linux desktop: the core's network permission asked of the administrator, a
// desktop entry dropped from a file manager on any window, and word from the tray while the
// window is hidden.
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import fs from 'node:fs'
import path from 'node:path'
import { describe, test } from 'node:test'
import { installFake, makeProgramFolder, startLauncher, untilStartedUp, waitFor } from './harness.mjs'

// Answers its version; otherwise prints what a joining core prints and runs until stopped, or,
// with the word "refused" in its script's folder, ends as a core the kernel refuses its device.
const CORE_SCRIPT = `if [ "$1" = "--version" ]; then echo "lanvora-core 2.4.5"; exit 0; fi
if [ -e "$(dirname "$0")/refused" ]; then echo "ERROR: failed to create tun device: Operation not permitted (os error 1)"; exit 1; fi
if [ -e "$(dirname "$0")/markup" ]; then echo 'ERROR: peer <b>x</b> & <a href="http://x.invalid/">y</a> refused'; fi
echo "dhcp ip changed. old: None, new: Some(10.126.126.2/24)"
echo "tun device ready. dev: lvgame"
echo "new peer connection added. conn_info: x"
exec sleep 600
`
const CLOSED_SERVICES = { LANVORA_GAME_RELEASES_API: 'http://127.0.0.1:9', LANVORA_GAME_NODES_API: 'http://127.0.0.1:9' }

function program(file, body) {
  fs.mkdirSync(path.dirname(file), { recursive: true })
  fs.writeFileSync(file, `#!/bin/sh\n${body}\n`, { mode: 0o755 })
}

// Runs `body` with a started launcher of `folder` and its main page; ends the launcher and any
// core still running afterwards.
async function withLauncher(folder, options, body) {
  const core = path.join(folder.prog, 'lanvora/lanvora-core')
  installFake(core, 'fake-core', CORE_SCRIPT)
  const launcher = await startLauncher(folder, { ...options, extraEnv: { ...CLOSED_SERVICES, ...options.extraEnv } })
  let main
  try {
    main = await launcher.page()
    await untilStartedUp(main)
    await body({ launcher, main, core })
  } finally {
    await main?.close().catch(() => {})
    await launcher.stop()
    for (const pid of joins(core)) try { process.kill(pid, 'SIGKILL') } catch {}
  }
}

// Waits for the notices to have come in (they slide in from the top), for a screenshot.
const settled = (page) => waitFor(() => page.eval(`(() => {
  const shown = [...document.querySelectorAll('.el-message')]
  return shown.length > 0 && shown.every(m => { const s = getComputedStyle(m); return s.opacity === '1' && (s.transform === 'none' || new DOMMatrix(s.transform).m42 === 0) })
})()`),
  { what: 'the notices to settle' })
const errorTexts = (page, start) => page.eval(`[...document.querySelectorAll('.el-message--error')]
  .map(m => m.textContent.trim()).filter(t => t.startsWith(${JSON.stringify(start)}))`)
const shown = (page, start) => waitFor(async () => (await errorTexts(page, start))[0], { what: `the message "${start}…"` })
const clickStart = (page, label) => waitFor(() => page.eval(`(() => {
  const b = [...document.querySelectorAll('.index-start button')].find(b => b.textContent.trim() === ${JSON.stringify(label)})
  if (!b || b.disabled) return false
  b.click()
  return true
})()`), { what: `the button ${label}` })
const typeRoom = (page) => page.eval(`(() => {
  const input = document.querySelector('.index-room-name input')
  input.value = 'e2e 房间'
  input.dispatchEvent(new Event('input', { bubbles: true }))
  return true
})()`)

// Records the page's calls of `names` to the native side, read off its channel (the bridge object
// itself is frozen); `calls(page, name)` answers their arguments.
const recordCalls = (page, names) => page.eval(`(() => {
  const transport = qt.webChannelTransport, send = transport.send.bind(transport)
  window.__calls = {}
  transport.send = (data) => {
    const [, name, args] = JSON.parse(data).args ?? []
    if (${JSON.stringify(names)}.includes(name)) (window.__calls[name] ??= []).push(JSON.parse(args))
    return send(data)
  }
  return true
})()`)
const calls = (page, name) => page.eval(`window.__calls[${JSON.stringify(name)}] ?? []`)
const firstCall = (page, name) => waitFor(async () => (await calls(page, name))[0], { what: `the call ${name}` })

// The core's runs other than the version query, by process id.
const joins = (core) => fs.readdirSync(path.dirname(core))
  .map((f) => /^lanvora-core\.(\d+)\.argv$/.exec(f))
  .filter(Boolean)
  .filter((m) => !fs.readFileSync(path.join(path.dirname(core), m[0]), 'utf8').startsWith('--version\0'))
  .map((m) => Number(m[1]))

describe("the core's network permission", () => {
  test('a user whose core lacks it is asked for the administrator at the join; a refusal says how to give it by hand', async () => {
    const folder = makeProgramFolder()
    const admin = path.join(folder.root, 'admin')
    const asked = path.join(folder.root, 'pkexec.args')
    // Stand-ins for the system's pkexec and setcap: pkexec records what it is to run, then refuses
    // as a dismissed password prompt does, or, once "grant" is there, runs it; setcap is the real one.
    program(path.join(admin, 'pkexec'), `printf '%s\\n' "$@" >> '${asked}'
if [ -e '${admin}/grant' ]; then exec "$@"; fi
echo 'Error executing command as another user: Not authorized' >&2
exit 127`)
    program(path.join(admin, 'setcap'), 'exec /usr/sbin/setcap "$@"')
    // The launcher runs as a user without CAP_NET_ADMIN: setpriv takes it out of the bounding set.
    const options = { through: ['setpriv', '--bounding-set', '-net_admin', '--'], extraEnv: { LANVORA_GAME_ADMIN_PROGRAM_DIRS: admin } }
    await withLauncher(folder, options, async (app) => {
      fs.writeFileSync(path.join(folder.prog, 'lanvora/refused'), '')
      await recordCalls(app.main, ['dialog:message'])
      await typeRoom(app.main)
      await clickStart(app.main, '启动联机')
      const command = `sudo setcap cap_net_admin+ep '${app.core}'`
      // The refusal is said in a message box, which holds the command to copy.
      assert.deepEqual(await firstCall(app.main, 'dialog:message'), {
        message: `内核缺少网络权限 (CAP_NET_ADMIN)，无法创建虚拟网卡: 管理员授权被拒绝或取消。\n\n请以管理员身份执行下面的命令，然后重新联机:\n${command}`,
        title: '内核缺少网络权限',
        kind: 'warning',
      })
      assert.equal(fs.readFileSync(asked, 'utf8'), `${path.join(admin, 'setcap')}\ncap_net_admin+ep\n${app.core}\n`)
      // Nothing else is held back: the core runs, and its end says what it lacks.
      const end = await shown(app.main, '内核已退出')
      assert.equal(end, `内核已退出 (退出码 1)，最后的错误输出: ERROR: failed to create tun device: Operation not permitted (os error 1)。内核缺少网络权限，请执行: ${command}`)
      await settled(app.main)
      await app.main.screenshot('desktop-permission-refused')
      await app.launcher.grabScreen('desktop-permission-refused-box')
      assert.equal(fs.readFileSync(asked, 'utf8').split('\n').length, 4, 'asked once for one core file')

      // A new core (an update writes a new file) is asked for again; this time it is given.
      fs.writeFileSync(path.join(admin, 'grant'), '')
      fs.rmSync(path.join(folder.prog, 'lanvora/refused'))
      fs.rmSync(asked)
      const core = fs.readFileSync(app.core)
      fs.rmSync(app.core)
      fs.writeFileSync(app.core, core, { mode: 0o755 })
      await waitFor(async () => (await errorTexts(app.main, '内核')).length === 0, { what: 'the messages to go' })
      await clickStart(app.main, '启动联机')
      await waitFor(() => app.main.eval(`[...document.querySelectorAll('.el-message--success')].some(m => m.textContent.includes('已为内核授予网络权限'))`),
        { what: 'the message that the permission was given' })
      assert.match(execFileSync('/usr/sbin/getcap', [app.core], { encoding: 'utf8' }), /cap_net_admin[=+]ep/)
      await settled(app.main)
      await app.main.screenshot('desktop-permission-granted')
    })
  })
})

describe('a desktop entry dropped from a file manager', () => {
  test('dropped on the main window while the game list is open, its program named without a folder is found and starts', async () => {
    const folder = makeProgramFolder()
    const bin = path.join(folder.root, 'bin')
    const ran = path.join(folder.root, 'game-ran')
    program(path.join(bin, 'lanvora-e2e-game'), `echo "$@" > '${ran}'`)
    const apps = path.join(folder.root, 'apps')
    fs.mkdirSync(apps)
    const entry = path.join(apps, 'E2E Game.desktop')
    fs.writeFileSync(entry, '[Desktop Entry]\nType=Application\nName=E2E Game\nExec=lanvora-e2e-game %U\n')
    const unfound = path.join(apps, 'gone.desktop')
    fs.writeFileSync(unfound, "[Desktop Entry]\nType=Application\nExec='no such game' %f\n")
    await withLauncher(folder, { extraEnv: { PATH: `${bin}:${folder.env.PATH}` } }, async (app) => {
      await waitFor(() => app.main.eval(`(() => {
        const caret = document.querySelector('.index-start .el-dropdown__caret-button:not([disabled])')
        if (caret) caret.click()
        const item = [...document.querySelectorAll('.el-dropdown-menu__item')].find(e => e.textContent.includes('本地游戏列表') && e.offsetParent !== null)
        if (!item) return false
        item.click()
        return true
      })()`), { what: 'the menu item 本地游戏列表' })
      const games = await app.launcher.page('gameList')
      await waitFor(() => games.eval(`!!document.querySelector('.game-list-add, #__lanvora > *')`), { what: 'the game list page' })
      const mainTitle = (await app.main.invoke('window:title')).value
      await app.launcher.dropFiles(mainTitle, [entry])
      const stored = `JSON.parse(localStorage.getItem('__kzp_persisted_main') || '{}').gameList ?? []`
      const added = await waitFor(async () => (await games.eval(stored)).find((g) => g.name === 'E2E Game'),
        { what: 'the dropped entry in the game list' })
      assert.equal(added.exePath, path.join(bin, 'lanvora-e2e-game'))
      await games.screenshot('desktop-drop-added')
      assert.ok(await games.eval(`(() => {
        const b = [...document.querySelectorAll('.game-mask button')].find(b => b.textContent.includes('启动游戏'))
        if (!b) return false
        b.click()
        return true
      })()`))
      await waitFor(() => fs.existsSync(ran), { what: 'the game to start' })

      // One whose program is nowhere adds nothing, and the game list says so.
      await app.launcher.dropFiles('本地游戏列表', [unfound])
      assert.equal(await shown(games, '未添加'), '未添加 gone.desktop: 找不到它启动的程序 no such game')
      await settled(games)
      await games.screenshot('desktop-drop-unfound')
      assert.equal((await games.eval(stored)).length, 1)

      // Without a program to show folders or pages, the folder and the link say why in one line.
      program(path.join(bin, 'xdg-open'), "echo 'xdg-open: no method available for opening' >&2; exit 3")
      assert.ok(await games.eval(`(() => {
        const b = [...document.querySelectorAll('button')].find(b => b.textContent.includes('封面目录'))
        b?.click()
        return !!b
      })()`))
      assert.equal(await shown(games, '无法打开目录'), `无法打开目录 ${path.join(folder.prog, 'lanvora/gameList/')}: 没有可以打开它的程序`)
      await settled(games)
      // The notices start below the header, off "封面目录", the button that tries again.
      assert.equal(await games.eval(`(() => {
        const b = [...document.querySelectorAll('button')].find(b => b.textContent.includes('封面目录')).getBoundingClientRect()
        return [...document.querySelectorAll('.el-message')].some(m => {
          const r = m.getBoundingClientRect()
          return r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom
        })
      })()`), false, 'a notice covers "封面目录"')
      await games.screenshot('desktop-open-folder-failed')
      assert.ok(await app.main.eval(`(() => { document.querySelector('.index-project').click(); return true })()`))
      assert.equal(await shown(app.main, '无法打开'), '无法打开 https://project.example.invalid/lanvora-game: 没有可以打开它的程序')
      await settled(app.main)
      await app.main.screenshot('desktop-open-link-failed')
      await games.close()
    })
  })
})

describe('word from the tray', () => {
  test('a core that ends while the window is in the tray is told by a tray notification', async () => {
    const folder = makeProgramFolder()
    await withLauncher(folder, {}, async (app) => {
      await recordCalls(app.main, ['tray:show_message'])
      await typeRoom(app.main)
      await clickStart(app.main, '启动联机')
      const pid = await waitFor(() => joins(app.core)[0], { what: 'the core to start' })
      await waitFor(() => app.main.eval(`document.querySelector('.index-state')?.textContent.trim() === '联机成功'`), { what: '联机成功' })
      assert.equal((await app.main.invoke('window:close', {})).ok, true)
      await waitFor(async () => (await app.main.invoke('window:is_visible', {})).value === false, { what: 'the window in the tray' })
      process.kill(pid, 'SIGKILL')
      const told = await firstCall(app.main, 'tray:show_message')
      assert.equal(told.title, 'LanvoraGame')
      assert.equal(told.message, '内核已退出 (信号 9 SIGKILL)')
      await app.launcher.grabScreen('desktop-tray-notification')
    })
  })

  test('a desktop that reads notifications as markup shows the core\'s words as text', async (t) => {
    const folder = makeProgramFolder()
    const bus = await startSessionBus()
    t.after(() => bus.stop())
    const shownBodies = path.join(folder.root, 'notifications')
    const host = await startHelper(process.env.LANVORA_NOTIFICATION_HOST, [shownBodies], bus.address)
    t.after(() => host.kill())
    fs.writeFileSync(path.join(folder.prog, 'lanvora/markup'), '')
    await withLauncher(folder, { trayHost: false, extraEnv: { DBUS_SESSION_BUS_ADDRESS: bus.address } }, async (app) => {
      await typeRoom(app.main)
      await clickStart(app.main, '启动联机')
      const pid = await waitFor(() => joins(app.core)[0], { what: 'the core to start' })
      await waitFor(() => app.main.eval(`document.querySelector('.index-state')?.textContent.trim() === '联机成功'`), { what: '联机成功' })
      assert.equal((await app.main.invoke('window:close', {})).ok, true)
      await waitFor(async () => (await app.main.invoke('window:is_visible', {})).value === false, { what: 'the window in the tray' })
      process.kill(pid, 'SIGKILL')
      const body = await waitFor(() => fs.existsSync(shownBodies) && fs.readFileSync(shownBodies, 'utf8').split('\n')[0],
        { what: 'the notification' })
      assert.equal(body, '内核已退出 (信号 9 SIGKILL)，最后的错误输出: ERROR: peer &lt;b&gt;x&lt;/b&gt; &amp; ' +
        '&lt;a href=&quot;http://x.invalid/&quot;&gt;y&lt;/a&gt; refused')
    })
  })
})

// A session bus of the test's own, as a desktop session has one.
async function startSessionBus() {
  const proc = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'inherit'] })
  const address = await new Promise((resolve, reject) => {
    let text = ''
    proc.stdout.on('data', (d) => {
      text += d
      if (text.includes('\n')) resolve(text.split('\n')[0].trim())
    })
    proc.on('error', reject)
    proc.on('exit', (code) => reject(new Error(`the session bus ended with ${code}`)))
  })
  return { address, stop: () => proc.kill() }
}

// Starts a stand-in of the desktop on the session bus at `address`, once it says "ready".
async function startHelper(program, args, address) {
  const proc = spawn(program, args, { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address }, stdio: ['ignore', 'pipe', 'inherit'] })
  await new Promise((resolve, reject) => {
    let text = ''
    proc.stdout.on('data', (d) => {
      text += d
      if (text.includes('ready\n')) resolve()
    })
    proc.on('error', reject)
    proc.on('exit', (code) => reject(new Error(`${path.basename(program)} ended with ${code}`)))
  })
  return proc
}
