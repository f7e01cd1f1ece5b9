// A user joins a room from the main window: the form builds the core's command line, the core's
// output reaches the form and the tray, and the room is left again and the program ended.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { FIXTURES, makeProgramFolder, startLauncher, waitFor } from './harness.mjs'

// Answers its version; otherwise prints what a core prints on joining and runs until stopped.
const CORE_SCRIPT = `if [ "$1" = "--version" ]; then echo "lanvora-core 2.4.5"; exit 0; fi
echo "dhcp ip changed. old: None, new: Some(10.126.126.2/24)"
echo "tun device ready. dev: lvgame"
echo "new peer connection added. conn_info: x"
exec sleep 600
`

const EXPECTED_ARGS = [
  '-d', '--network-name', 'e2e 房间', '--network-secret', 'pw-e2e',
  '--peers', 'tcp://relay1.example.invalid:11010', '--default-protocol', 'tcp',
  '-l', 'tcp://0.0.0.0:11010', 'udp://0.0.0.0:11010', '--relay-all-peer-rpc', 'true',
  '--file-log-level', 'error', '--file-log-dir', 'lanvora/logs/', '--dev-name', 'lvgame', '--enable-kcp-proxy', 'true',
]

const ended = (pid) => !fs.existsSync(`/proc/${pid}`) || fs.readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z')

describe('main road: join a room from the main window', () => {
  let folder, launcher, page, joinedPid
  const core = () => path.join(folder.prog, 'lanvora/lanvora-core')

  // The runs of the core other than the version query: [pid, argv].
  const joins = () => fs.readdirSync(path.dirname(core()))
    .map((f) => /^lanvora-core\.(\d+)\.argv$/.exec(f))
    .filter(Boolean)
    .map((m) => [Number(m[1]), fs.readFileSync(path.join(path.dirname(core()), m[0]), 'utf8').split('\0').slice(0, -1)])
    .filter(([, argv]) => argv[0] !== '--version')

  const text = (selector) => page.eval(`document.querySelector(${JSON.stringify(selector)})?.textContent.trim() ?? null`)
  const clickButton = (label) => page.eval(`(() => {
    const b = [...document.querySelectorAll('.index-start button')].find(b => b.textContent.trim() === ${JSON.stringify(label)})
    if (!b || b.disabled) return false
    b.click()
    return true
  })()`)
  const type = (selector, value) => page.eval(`(() => {
    const input = document.querySelector(${JSON.stringify(`${selector} input`)})
    input.value = ${JSON.stringify(value)}
    input.dispatchEvent(new Event('input', { bubbles: true }))
    return true
  })()`)

  before(async () => {
    folder = makeProgramFolder()
    fs.copyFileSync(path.join(FIXTURES, 'fake-core'), core())
    fs.chmodSync(core(), 0o755)
    fs.writeFileSync(`${core()}.script`, CORE_SCRIPT)
    // The release look-ups go to a closed loopback port, never outside.
    launcher = await startLauncher(folder, {
      extraEnv: { LANVORA_GAME_RELEASES_API: 'http://127.0.0.1:9', LANVORA_GAME_NODES_API: 'http://127.0.0.1:9' },
    })
    page = await launcher.page()
    // What the page asks of the tray, in order, read off the page's channel to the native side
    // (the bridge object itself is frozen).
    await page.eval(`(() => {
      const transport = qt.webChannelTransport, send = transport.send.bind(transport)
      window.__tooltips = []
      window.__icons = []
      transport.send = (data) => {
        const [, name, args] = JSON.parse(data).args ?? []
        if (name === 'tray:set_tooltip') window.__tooltips.push(JSON.parse(args).tooltip)
        if (name === 'tray:set_icon') window.__icons.push(JSON.parse(args).icon)
        return send(data)
      }
      return true
    })()`)
  })

  after(async () => {
    await page?.close().catch(() => {}) // gone with the program after the quit
    await launcher?.stop()
  })

  test('the form joins the room with the typed name and password', async () => {
    await waitFor(() => text('.index-core-version').then((v) => v === '2.4.5'), { what: 'the core version in the form' })
    assert.equal(await text('.index-state'), '未联机')
    await type('.index-room-name', 'e2e 房间')
    await type('.index-room-password', 'pw-e2e')
    await waitFor(() => clickButton('启动联机'), { what: 'the start button' })

    const [[pid, argv]] = await waitFor(() => (joins().length ? joins() : null), { what: 'the core to start' })
    assert.deepEqual(argv, EXPECTED_ARGS)
    await waitFor(() => text('.index-state').then((v) => v === '联机成功'), { what: '联机成功' })
    assert.equal(await page.eval(`document.querySelector('.index-ipv4 input').value`), '10.126.126.2')
    await waitFor(async () => (await page.eval('window.__tooltips.at(-1)')) === 'LanvoraGame\n1.5.2\nIP: 10.126.126.2',
      { what: 'the tray tooltip with the address' })
    await page.screenshot('mainroad-joined')
    joinedPid = pid
  })

  test('"停止联机" stops the core and leaves the room', async () => {
    await waitFor(() => clickButton('停止联机'), { what: 'the stop button' })
    await waitFor(() => ended(joinedPid), { what: 'the core to end' })
    await waitFor(() => text('.index-state').then((v) => v === '未联机'), { what: '未联机' })
    assert.equal(await page.eval('window.__tooltips.at(-1)'), 'LanvoraGame\n1.5.2')
    assert.equal(await page.eval(`document.querySelector('.index-ipv4 input').value`), '')
    // The tray's image followed the connection, from the program's own icon files.
    const icons = path.join(folder.prog, 'lanvora/icons')
    await waitFor(async () => (await page.eval('window.__icons.at(-1)')) === path.join(icons, 'icon.ico'), { what: 'the idle icon' })
    assert.ok((await page.eval('window.__icons')).includes(path.join(icons, 'icon-inactive.ico')))
    assert.doesNotMatch(launcher.output, /File not found|icon could not be read/)
  })

  test('a core killed while joined brings the window back to "未联机" with a message', async () => {
    const known = joins().map(([p]) => p)
    await waitFor(() => clickButton('启动联机'), { what: 'the start button again' })
    const pid = await waitFor(() => joins().map(([p]) => p).find((p) => !known.includes(p)), { what: 'a new core' })
    await waitFor(() => text('.index-state').then((v) => v === '联机成功'), { what: '联机成功 again' })
    const killedAt = Date.now()
    process.kill(pid, 'SIGKILL')
    await waitFor(() => text('.index-state').then((v) => v === '未联机'), { what: '未联机 after the kill' })
    const message = await waitFor(() => page.eval(`[...document.querySelectorAll('.el-message--error')].map(m => m.textContent.trim()).find(t => t.startsWith('内核已退出')) ?? null`),
      { what: 'the message that the core ended' })
    // The time is reported, not asserted: a loaded machine may take longer without a fault.
    console.log(`core end shown after ${Date.now() - killedAt} ms: ${message}`)
    assert.equal(message, '内核已退出 (信号 9 SIGKILL)')
    await waitFor(async () => (await page.eval('window.__tooltips.at(-1)')) === 'LanvoraGame\n1.5.2', { what: 'the plain tray tooltip' })
    await page.screenshot('mainroad-core-ended')
  })

  test('"退出" in the tray menu stops the core and ends the program', async () => {
    const known = joins().map(([p]) => p)
    await waitFor(() => clickButton('启动联机'), { what: 'the start button again' })
    const pid = await waitFor(() => joins().map(([p]) => p).find((p) => !known.includes(p)), { what: 'a second core' })
    await waitFor(() => text('.index-state').then((v) => v === '联机成功'), { what: '联机成功 again' })
    // The tray host's click on the item "退出" reaches the page as the menu event of its id.
    await page.invoke('event:emit_to', { target: 'main', event: 'lanvora://menu-event', payload: 'quit' })
    const exit = await launcher.exitPromise
    assert.deepEqual(exit, { code: 0, signal: null })
    await waitFor(() => ended(pid), { what: 'the core to end with the program' })
  })
})
