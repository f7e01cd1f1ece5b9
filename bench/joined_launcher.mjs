// What the load benchmarks share: the launcher in a program folder of its own with the fake core
// and command-line client of the tests, its main page over the DevTools protocol, the room joined
// from the form, and the child windows opened by their buttons. The fake core's numbered lines and
// the fake client's generated members are chosen through their environment variables.
import fs from 'node:fs'
import path from 'node:path'
import { FIXTURES, makeProgramFolder, startLauncher, waitFor } from '../tests/e2e/harness.mjs'

// Answers its version; otherwise (after the numbered lines, when asked for) runs until stopped.
const CORE_SCRIPT = `if [ "$1" = "--version" ]; then echo "lanvora-core 2.4.5"; exit 0; fi
exec sleep 600
`

const js = JSON.stringify

export async function startJoinable(extraEnv) {
  const folder = makeProgramFolder()
  const core = path.join(folder.prog, 'lanvora/lanvora-core')
  const cli = path.join(folder.prog, 'lanvora/lanvora-cli')
  for (const [file, fixture] of [[core, 'fake-core'], [cli, 'fake-cli']]) {
    fs.copyFileSync(path.join(FIXTURES, fixture), file)
    fs.chmodSync(file, 0o755)
  }
  fs.writeFileSync(`${core}.script`, CORE_SCRIPT)
  // The release look-ups go to a closed loopback port, never outside.
  const launcher = await startLauncher(folder, {
    extraEnv: { LANVORA_GAME_RELEASES_API: 'http://127.0.0.1:9', LANVORA_GAME_NODES_API: 'http://127.0.0.1:9', ...extraEnv },
  })
  const pages = []
  const page = async (route = '') => {
    const p = await launcher.page(route)
    pages.push(p)
    return p
  }
  const main = await page()
  await waitFor(() => main.eval(`document.querySelector('.index-core-version')?.textContent.trim() === '2.4.5'`),
    { what: 'the core version in the form' })

  // The ids of the core's runs other than its version query, oldest first.
  const coreRuns = () => fs.readdirSync(path.dirname(core))
    .map((f) => /^lanvora-core\.(\d+)\.argv$/.exec(f))
    .filter((m) => m && fs.readFileSync(path.join(path.dirname(core), m[0]), 'utf8').split('\0')[0] !== '--version')
    .map((m) => Number(m[1]))

  return {
    folder,
    launcher,
    main,
    page,
    // Epoch milliseconds of the command-line client's runs with these arguments, in order.
    cliRuns(args) {
      const dir = path.dirname(cli)
      return fs.readdirSync(dir)
        .filter((f) => /^lanvora-cli\.\d+\.argv$/.test(f))
        .map((f) => {
          const file = path.join(dir, f)
          try { return [fs.readFileSync(file, 'utf8').split('\0').slice(0, -1).join(' '), fs.statSync(file).mtimeMs] } catch { return null }
        })
        .filter((r) => r && r[0] === args)
        .map((r) => r[1])
        .sort((a, b) => a - b)
    },
    // Joins the room from the form and waits for the core to start.
    async join() {
      await main.eval(`(() => {
        const input = document.querySelector('.index-room-name input')
        input.value = 'bench'
        input.dispatchEvent(new Event('input', { bubbles: true }))
        return true
      })()`)
      await clickWhenReady(main, '.index-start .el-button-group > .el-button', '启动联机')
      return waitFor(() => coreRuns()[0], { what: 'the core to start' })
    },
    // Opens a child window with the main window's button and answers its page.
    async open(selector, route) {
      await clickWhenReady(main, selector)
      return page(route)
    },
    async stop() {
      for (const p of pages) await p.close().catch(() => {})
      await launcher.stop()
      // The cores started here outlive the launcher in their sleep.
      for (const pid of coreRuns()) {
        try { if (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').startsWith('sleep\0')) process.kill(pid, 'SIGKILL') } catch {}
      }
      fs.rmSync(folder.root, { recursive: true, force: true })
    },
  }
}

/** Clicks the visible, enabled element of `selector` whose text holds `text`, once there is one. */
export function clickWhenReady(page, selector, text = '') {
  return waitFor(() => page.eval(`(() => {
    const el = [...document.querySelectorAll(${js(selector)})]
      .find(e => e.textContent.includes(${js(text)}) && e.offsetParent !== null && !e.disabled)
    if (!el) return false
    el.click()
    return true
  })()`), { what: `${selector} ${text}` })
}

// Round trips of the main page, page -> native -> page as a user's action makes them, timed from
// here so that the time a busy page takes to get to the call counts: one call at a time, every
// `interval` ms, until stopped. Answers the stop function, which answers the times in ms.
export function probeRoundTrips(page, interval = 100) {
  const times = []
  let running = true
  const loop = (async () => {
    while (running) {
      const t = performance.now()
      await page.eval(`window.__ipc.invoke('get_exe_directory').then(() => true)`)
      times.push(performance.now() - t)
      await new Promise((r) => setTimeout(r, interval))
    }
  })()
  return async () => {
    running = false
    await loop
    return times
  }
}
