// The room windows against the fake core and client: saved rooms, the relay-server window, the log
// window and the member window, each opened from the main window.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { installFake, pageText as text, untilText, waitFor, clickText as click } from './harness.mjs'
import { launcherSuite } from './suite.mjs'

// The core prints its version, or a few lines of a run and then waits to be stopped.
const CORE_SCRIPT = `if [ "$1" = "--version" ]; then echo "lanvora-core 2.2.4"; exit 0; fi
printf 'new peer connection added\\nWARN relay slow\\nConnection failed\\nplain line\\n'
exec sleep 600
`
const PEERS = JSON.stringify([
  { id: '1', hostname: 'me', cost: 'Local', ipv4: '10.126.126.1', lat_ms: '', loss_rate: '-', nat_type: 'FullCone', version: '2.2.4', tunnel_proto: '', rx_bytes: '', tx_bytes: '' },
  { id: '2', hostname: 'friend', cost: 'relay(1)', ipv4: '10.126.126.2', lat_ms: 12.6, loss_rate: '0.015', nat_type: 'SymUdpFirewall', version: '2.2.4', tunnel_proto: 'udp', rx_bytes: '1.5 KiB', tx_bytes: '900 B' },
])
const CONNECTIONS = JSON.stringify([{ route: { peer_id: 2 }, peer: { conns: [{ tunnel: { remote_addr: { url: 'udp://192.0.2.7:11010' } } }] } }])
const ROUTES = JSON.stringify([{ hostname: 'friend', ipv4: '10.126.126.2', proxy_cidrs: ['192.168.50.0/24'] }])
const CLI_SCRIPT = `case "$*" in
"-o json peer list") printf '%s' '${PEERS}' ;;
"-v -o json peer") printf '%s' '${CONNECTIONS}' ;;
"-o json proxy") printf '[]' ;;
"-o json route") printf '%s' '${ROUTES}' ;;
esac
`

const js = JSON.stringify


/** Types `value` into the input of `selector`, as the user would. */
function type(page, selector, value) {
  return waitFor(() => page.eval(`(() => {
    const el = document.querySelector(${js(selector)})
    if (!el) return false
    el.value = ${js(value)}
    el.dispatchEvent(new Event('input', { bubbles: true }))
    return true
  })()`), { what: `the input ${selector}` })
}

const inputValue = (page, selector) => page.eval(`document.querySelector(${js(selector)})?.value`)


/** The element of `selector` ends above the window's bottom edge. */
const endsInside = (page, selector) => page.eval(`(r => r.height > 0 && r.bottom <= innerHeight)(document.querySelector(${js(selector)}).getBoundingClientRect())`)

/** Keeps a picture of a window's page, then closes the page. */
async function closeWindow(page, picture) {
  await page.screenshot(picture)
  await page.close()
}

/** Runs a command of the start button's drop-down. */
async function startMenu(page, item) {
  await click(page, '.index-start .el-dropdown__caret-button')
  await click(page, '.el-dropdown-menu__item', item)
}

/** The saved-room file's value: Base64 of the percent-encoded JSON. */
const decodeSaved = content => JSON.parse(decodeURIComponent(Buffer.from(content, 'base64').toString('ascii')))

describe('room windows', () => {
  const app = launcherSuite(() => {
    installFake(core(), 'fake-core', CORE_SCRIPT)
    installFake(cli(), 'fake-cli', CLI_SCRIPT)
  })
  const core = () => path.join(app.folder.prog, 'lanvora/lanvora-core')
  const cli = () => path.join(app.folder.prog, 'lanvora/lanvora-cli')
  const runFiles = () => fs.readdirSync(path.dirname(core())).filter(n => /^lanvora-core\.\d+\.argv$/.test(n))
  const coreRuns = () => runFiles()
    .map(n => fs.readFileSync(path.join(path.dirname(core()), n), 'utf8').split('\0').slice(0, -1))
  const serverPid = () => Number(runFiles().find(n => fs.readFileSync(path.join(path.dirname(core()), n), 'utf8').startsWith('-l\0')).split('.')[1])

  before(() => untilText(app.main, '2.2.4', 'the core version on the main page'))

  // After the launcher stopped: the cores started here outlive it and would hold its output pipe
  // open. A run that wrote its exit file has ended; the others still wait in their sleep.
  after(() => {
    for (const n of app.folder ? runFiles() : []) {
      const pid = Number(n.split('.')[1])
      if (fs.existsSync(`${core()}.${pid}.exit`)) continue
      try {
        if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith('sleep\0')) process.kill(pid, 'SIGKILL')
      } catch {}
    }
  })

  test('a room saved under a name is kept without a clear password, and switching back restores it', async () => {
    await type(app.main, '.index-room-name input', 'RoomA')
    await type(app.main, '.index-room-password input', 'pw-secret-A')
    await startMenu(app.main, '保存当前房间配置')
    await type(app.main, '.el-message-box input', 'roomA')
    await click(app.main, '.el-message-box__btns .el-button--primary', '保存')
    const file = path.join(app.folder.prog, 'lanvora/config/.admin/roomA')
    await waitFor(() => fs.existsSync(file), { what: 'the saved-room file' })
    const content = fs.readFileSync(file, 'utf8')
    const saved = decodeSaved(content)
    assert.equal(saved.config.networkName, 'RoomA')
    assert.match(saved.config.networkPassword, /^lvsec1:/)
    assert.ok(!JSON.stringify(saved).includes('pw-secret-A'))

    await type(app.main, '.index-room-name input', 'Other')
    await type(app.main, '.index-room-password input', '')
    await startMenu(app.main, '房间配置管理')
    await click(app.main, '.room-saved-select .el-select__wrapper')
    await click(app.main, '.el-select-dropdown__item', 'roomA')
    await click(app.main, '.room-saved .el-button--primary', '切换选中配置')
    await click(app.main, '.el-message-box__btns .el-button--primary', '确定')
    await waitFor(async () => (await inputValue(app.main, '.index-room-name input')) === 'RoomA', { what: 'the room name back' })
    assert.equal(await inputValue(app.main, '.index-room-password input'), 'pw-secret-A')
    await app.main.screenshot('rooms-saved')
  })

  test('a name the check accepts saves, up to the system\'s limit; a longer one is refused in the box', async () => {
    const dir = path.join(app.folder.prog, 'lanvora/config/.admin')
    const boxGone = () => waitFor(() => app.main.eval(`![...document.querySelectorAll('.el-message-box')].some(b => b.offsetParent !== null)`),
      { what: 'the name box to close' })
    // 240 ASCII characters, and 85 Chinese ones: 255 bytes, the longest name the system takes.
    for (const name of ['x'.repeat(240), '房'.repeat(85)]) {
      await boxGone()
      await startMenu(app.main, '保存当前房间配置')
      await type(app.main, '.el-message-box input', name)
      await click(app.main, '.el-message-box__btns .el-button--primary', '保存')
      await waitFor(() => fs.existsSync(path.join(dir, name)), { what: `the room saved under ${name.length} characters` })
    }
    await boxGone()
    await startMenu(app.main, '保存当前房间配置')
    await type(app.main, '.el-message-box input', '房'.repeat(100))
    await untilText(app.main, '文件名不合法')
    await click(app.main, '.el-message-box__btns button', '取消')
    await boxGone()
    assert.equal(await text(app.main).then(t => t.includes('保存失败')), false)
    assert.deepEqual(fs.readdirSync(dir).filter(n => n.startsWith('房') || n.endsWith('.tmp')), ['房'.repeat(85)])
  })

  test('the relay-server window starts a second core with the relay-server list', async () => {
    await startMenu(app.main, '自建服务器')
    const server = await app.launcher.page('server')
    const idle = () => server.eval(`(b => !!b && !b.classList.contains('is-loading'))(document.querySelector('.start-stop'))`)
    await waitFor(idle, { what: 'the first push' })
    assert.equal(await server.eval(`document.querySelector('.start-stop').textContent.trim()`), '启动服务器')
    await click(server, '.start-stop')
    await waitFor(() => coreRuns().some(a => a[0] === '-l'), { what: 'the relay-server core' })
    assert.deepEqual(coreRuns().find(a => a[0] === '-l'), ['-l', '11010', '--relay-network-whitelist'])
    await untilText(server, '停止服务器')
    assert.ok(await endsInside(server, '.server-log textarea'), 'the relay-server log ends inside the window')
    await server.screenshot('rooms-server-running')

    // Killed, the relay-server core counts as stopped, and its window says so.
    process.kill(serverPid(), 'SIGKILL')
    const message = await waitFor(() => server.eval(`[...document.querySelectorAll('.el-message--error')].map(m => m.textContent.trim()).find(t => t.startsWith('内核已退出')) ?? null`),
      { what: 'the message that the relay-server core ended' })
    // How it ended, then the core's last line that reads as an error.
    assert.equal(message, '内核已退出 (信号 9 SIGKILL)，最后的错误输出: Connection failed')
    await waitFor(async () => (await server.eval(`document.querySelector('.start-stop').textContent.trim()`)) === '启动服务器', { what: '启动服务器 after the kill' })
    await closeWindow(server, 'rooms-server')
  })

  test('the subnet-proxy window locks its switch while the core runs and then shows the routes', async () => {
    await startMenu(app.main, '子网代理')
    const cidr = await app.launcher.page('cidr')
    const radios = () => cidr.eval(`[...document.querySelectorAll('.cidr-switch input')].map(i => i.disabled)`)
    await waitFor(async () => (await radios()).join() === 'false,false', { what: 'the switch unlocked' })
    await click(cidr, '.cidr-switch .el-radio', '开启')
    await click(app.main, '.index-start .el-button-group > .el-button', '启动联机')
    await untilText(app.main, '停止联机', 'the room joined')
    await waitFor(async () => (await radios()).join() === 'true,true', { what: 'the switch locked' })
    await untilText(cidr, '192.168.50.0/24', 'the routes')
    await closeWindow(cidr, 'rooms-cidr')
  })

  test('the log window shows the core lines in their colours', async () => {
    await click(app.main, '.index-log')
    const log = await app.launcher.page('log')
    // A long line (the echo) shows as several rows of one line number.
    const lines = await waitFor(async () => {
      const l = await log.eval(`Object.values([...document.querySelectorAll('.log-line')].reduce((by, row) => {
        const text = row.querySelector('.log-text')
        const line = by[row.dataset.seq] ??= [row.dataset.seq, '', [...text.classList].find(c => c.startsWith('el-text--'))]
        line[1] += text.textContent
        return by
      }, {})).sort((a, b) => a[0] - b[0]).map(([, text, colour]) => [text, colour])`)
      return l.length >= 5 ? l : null
    }, { what: 'five log lines' })
    assert.equal(lines[0][1], 'el-text--primary')
    assert.deepEqual(lines.slice(1), [
      ['new peer connection added', 'el-text--primary'],
      ['WARN relay slow', 'el-text--warning'],
      ['Connection failed', 'el-text--danger'],
      ['plain line', 'el-text--info'],
    ])
    await closeWindow(log, 'rooms-log')
  })

  test('the ping log of the tools window ends inside the window', async () => {
    await click(app.main, 'button', '增强工具')
    const tool = await app.launcher.page('tool')
    await click(tool, '.el-tabs__item', '防火墙')
    await waitFor(() => tool.eval(`!!document.querySelector('.ping-log textarea')?.offsetParent`), { what: 'the ping log' })
    assert.ok(await endsInside(tool, '.ping-log textarea'))
    await closeWindow(tool, 'rooms-tool-ping')
  })

  test('the member window shows both members with their latency, loss, NAT type and connection', async () => {
    await click(app.main, '.index-member')
    const member = await app.launcher.page('member')
    const shown = await untilText(member, 'friend', 'the member table')
    for (const part of ['me', 'Local', '中转(1)', '13', '1.50%', 'nat1', 'nat4-udpfirewall', 'udp://192.0.2.7:11010', '1.5 KiB']) {
      assert.ok(shown.includes(part), `${part} in ${shown}`)
    }
    await closeWindow(member, 'rooms-member')
  })
})
