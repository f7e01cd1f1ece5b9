// The member window against the fake core and client: a room of many members, drawn in both
// themes, and a client answer that is no JSON list between good ones.
import assert from 'node:assert/strict'
import fs from 'node:fs'
import path from 'node:path'
import { after, before, describe, test } from 'node:test'
import { installFake, pageText as text, untilText, waitFor, clickText as click } from './harness.mjs'
import { launcherSuite } from './suite.mjs'

const CORE_SCRIPT = `if [ "$1" = "--version" ]; then echo "lanvora-core 2.2.4"; exit 0; fi
exec sleep 600
`
// The client answers the member list from "<cli>.peers"; "<cli>.once", when present, is answered
// once in its place and removed.
const CLI_SCRIPT = `case "$*" in
"-o json peer list") if [ -f "$self.once" ]; then cat "$self.once"; rm -f "$self.once"; else cat "$self.peers"; fi ;;
"-v -o json peer") cat "$self.conns" ;;
"-o json proxy") cat "$self.proxy" ;;
esac
`
const NATS = ['FullCone', 'SymUdpFirewall', 'PortRestricted', 'Symmetric', 'OpenInternet', '']
const COUNT = 60

/** This node and COUNT - 1 peers, every third relayed, some with two connections. */
function peers() {
  const rows = [{ id: '1', hostname: 'PublicServer_hk', cost: 'Local', ipv4: '10.126.126.1', lat_ms: '', loss_rate: '-', nat_type: 'FullCone', version: '2.2.4', tunnel_proto: '', rx_bytes: '', tx_bytes: '' }]
  for (let i = 2; i <= COUNT; i++) {
    rows.push({
      // One address with its prefix, as cores of some versions answer it.
      id: String(i), hostname: `peer-${i}`, cost: i % 3 ? 'p2p' : 'relay(1)', ipv4: i === 5 ? '10.126.126.5/24' : `10.126.126.${i}`,
      lat_ms: i * 1.3, loss_rate: String(i / 1000), nat_type: NATS[i % NATS.length], version: '2.2.4',
      tunnel_proto: i % 2 ? 'udp' : 'tcp', rx_bytes: `${i}.5 KiB`, tx_bytes: `${i * 10} B`,
    })
  }
  return rows
}
const connections = () => peers().slice(1).map(p => ({
  route: { peer_id: Number(p.id) },
  peer: { conns: (Number(p.id) % 4 ? [1] : [1, 2]).map(n => ({ tunnel: { remote_addr: { url: `udp://192.0.2.${p.id}:1101${n}` } } })) },
}))
const PROXY = [
  { src: '10.126.126.1:50412', dst: '10.126.126.2:22', transport_type: 'kcp', state: 'Connected' },
  { src: '10.126.126.1:50413', dst: '10.126.126.3:22', transport_type: 'quic', state: 'Closed' },
]

const js = JSON.stringify


describe('member window', () => {
  const app = launcherSuite(() => {
    installFake(core(), 'fake-core', CORE_SCRIPT)
    installFake(cli(), 'fake-cli', CLI_SCRIPT)
    fs.writeFileSync(`${cli()}.peers`, js(peers()))
    fs.writeFileSync(`${cli()}.conns`, js(connections()))
    fs.writeFileSync(`${cli()}.proxy`, js(PROXY))
  })
  const core = () => path.join(app.folder.prog, 'lanvora/lanvora-core')
  const cli = () => path.join(app.folder.prog, 'lanvora/lanvora-cli')
  let member

  before(async () => {
    await untilText(app.main, '2.2.4', 'the core version on the main page')
    await app.main.eval(`(() => {
      const el = document.querySelector('.index-room-name input')
      el.value = 'MemberRoom'
      el.dispatchEvent(new Event('input', { bubbles: true }))
    })()`)
    await click(app.main, '.index-start .el-button-group > .el-button', '启动联机')
    await untilText(app.main, '停止联机', 'the room joined')
    await click(app.main, '.index-member')
    member = await app.launcher.page('member')
    app.pages.push(member)
  })

  // The cores started here outlive the launcher; end the ones still sleeping.
  after(() => {
    const dir = path.dirname(core())
    for (const n of app.folder ? fs.readdirSync(dir).filter(f => /^lanvora-core\.\d+\.argv$/.test(f)) : []) {
      const pid = Number(n.split('.')[1])
      try {
        if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith('sleep\0')) process.kill(pid, 'SIGKILL')
      } catch {}
    }
  })

  test('a room of many members draws only the rows on screen, with their tags, in both themes', async () => {
    await untilText(member, 'peer-2', 'the member table')
    const shown = await text(member)
    for (const part of ['成员名', '服务器_hk', 'Local', '直连', '中转(1)', 'kcp代理', 'quic代理', 'nat4-udpfirewall', '0.20%', 'udp://192.0.2.4:11012', '2.5 KiB']) {
      assert.ok(shown.includes(part), `${part} in ${shown}`)
    }
    const rowsDrawn = await member.eval(`document.querySelectorAll('.el-table-v2__row').length`)
    assert.ok(rowsDrawn > 3 && rowsDrawn < COUNT, `${rowsDrawn} rows drawn of ${COUNT}`)
    assert.equal(await member.eval(`document.querySelector('.member-proxy.el-tag--danger')?.textContent.trim()`), 'quic代理')
    // The address with its prefix stays on one line inside its cell.
    const address = await member.eval(`(() => {
      const el = [...document.querySelectorAll('.member-cell *')].find(e => e.childElementCount === 0 && e.textContent.trim() === '10.126.126.5/24')
      const range = document.createRange()
      range.selectNodeContents(el)
      const cell = el.closest('.el-table-v2__row-cell').getBoundingClientRect()
      const rects = [...range.getClientRects()]
      return { lines: new Set(rects.map(r => Math.round(r.top))).size, right: Math.max(...rects.map(r => r.right)), cellRight: cell.right }
    })()`)
    assert.equal(address.lines, 1, js(address))
    assert.ok(address.right <= address.cellRight, js(address))
    await member.screenshot('members-light')

    await app.main.eval(`localStorage.setItem('vueuse-color-scheme', 'dark')`)
    await waitFor(() => member.eval(`document.documentElement.classList.contains('dark')`), { what: 'the dark theme' })
    await member.screenshot('members-dark')
    await app.main.eval(`localStorage.setItem('vueuse-color-scheme', 'light')`)
    await waitFor(async () => !(await member.eval(`document.documentElement.classList.contains('dark')`)), { what: 'the light theme' })
  })

  test('an answer that is no JSON list shows the waiting text, and the next good one the rows again', async () => {
    await untilText(member, 'peer-2', 'the member table')
    // Notes every moment the waiting text is on screen, however short.
    await member.eval(`(() => {
      window.__sawWaiting = false
      const note = () => { if (document.body.innerText.includes('等待成员信息中...')) window.__sawWaiting = true }
      new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true })
    })()`)
    fs.writeFileSync(`${cli()}.once`, 'thread panicked: not a list')
    await waitFor(() => member.eval('window.__sawWaiting'), { what: 'the waiting text' })
    assert.ok(!fs.existsSync(`${cli()}.once`))
    await untilText(member, 'peer-2', 'the rows again')
  })
})
