// Starts the built launcher in a temporary program folder under Xvfb with a fresh HOME and the
// DevTools port on loopback, and drives its pages over the DevTools protocol.
import { spawn } from 'node:child_process'
import fs from 'node:fs'
import net from 'node:net'
import os from 'node:os'
import path from 'node:path'
import CDP from 'chrome-remote-interface'

export const BIN = process.env.LANVORA_BIN
export const SCREENSHOTS = process.env.LANVORA_SCREENSHOTS || os.tmpdir()
export const FIXTURES = process.env.LANVORA_FIXTURES || path.resolve(import.meta.dirname, '../fixtures')
// The stand-in for a desktop panel's tray host (Xvfb has none); by default the one built beside
// the launcher, when there is one.
const builtHelper = (name) => BIN && path.resolve(path.dirname(BIN), `../tests/e2e/${name}`)
const builtTrayHost = builtHelper('tray-host-stand-in')
export const TRAY_HOST = process.env.LANVORA_TRAY_HOST || (builtTrayHost && fs.existsSync(builtTrayHost) ? builtTrayHost : undefined)
// The stand-ins for a file manager's drop and for a grab of the screen, built beside it.
export const XDND_DROP = process.env.LANVORA_XDND_DROP || builtHelper('xdnd-drop-stand-in')
export const SCREEN_GRAB = process.env.LANVORA_SCREEN_GRAB || builtHelper('screen-grab-stand-in')

// An error that ends a wait at once (the launcher is gone, waiting longer cannot help).
export class FatalError extends Error {}

export async function waitFor(check, { timeout = 90000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout
  let last
  for (;;) {
    try {
      const v = await check()
      if (v) return v
    } catch (e) {
      if (e instanceof FatalError) throw e
      last = e
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${last.message}` : ''}`)
    await new Promise((r) => setTimeout(r, interval))
  }
}

/** Puts the fake program `fixture` at `file`, executable, with its `script` beside it if given. */
export function installFake(file, fixture, script) {
  fs.copyFileSync(path.join(FIXTURES, fixture), file)
  fs.chmodSync(file, 0o755)
  if (script !== undefined) fs.writeFileSync(`${file}.script`, script)
}

/** The text the page shows. */
export const pageText = (page) => page.eval('document.body.innerText')

/** Waits until the page's text holds `part`, and answers the text. */
export const untilText = (page, part, what = JSON.stringify(part)) => waitFor(async () => {
  const t = await pageText(page)
  return t.includes(part) ? t : null
}, { what })

/** Waits for the main page's start-up to end: it opens the hidden storage listener last. */
export function untilStartedUp(main) {
  return waitFor(async () => (await main.invoke('window:get_all_windows')).value?.includes('storage-listener'),
    { what: 'the end of the start-up' })
}

/**
 * Clicks the first visible element of `selector` whose text holds `text`, once there is one that
 * is not disabled.
 */
export function clickText(page, selector, text = '') {
  const js = JSON.stringify
  return waitFor(() => page.eval(`(() => {
    const el = [...document.querySelectorAll(${js(selector)})].find(e => e.textContent.includes(${js(text)}) && e.offsetParent !== null)
    if (!el || el.disabled) return false
    el.click()
    return true
  })()`), { what: `${selector} ${text}` })
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer()
    srv.once('error', reject)
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address()
      srv.close(() => resolve(port))
    })
  })
}

// A temporary program folder with the launcher copied in and its own user folders.
export function makeProgramFolder() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'lanvora-e2e-'))
  const prog = path.join(root, 'prog')
  fs.mkdirSync(path.join(prog, 'lanvora'), { recursive: true })
  const exe = path.join(prog, 'lanvora-game')
  fs.copyFileSync(BIN, exe)
  fs.chmodSync(exe, 0o755)
  // What the build put beside the launcher: the tray's images.
  const icons = path.join(path.dirname(BIN), 'lanvora/icons')
  if (fs.existsSync(icons)) fs.cpSync(icons, path.join(prog, 'lanvora/icons'), { recursive: true })
  const home = path.join(root, 'home')
  const run = path.join(root, 'run')
  fs.mkdirSync(home)
  fs.mkdirSync(run, { mode: 0o700 })
  const env = {
    PATH: process.env.PATH,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_RUNTIME_DIR: run,
    LANG: 'C.UTF-8',
  }
  return { root, prog, exe, home, env }
}

// An X server of its own for each launcher: its display number comes back on a descriptor, so
// launchers started side by side never race for one.
async function startXvfb() {
  const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  })
  const display = await new Promise((resolve, reject) => {
    let text = ''
    proc.stdio[3].on('data', (d) => {
      text += d
      if (text.includes('\n')) resolve(`:${text.trim()}`)
    })
    proc.on('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)))
  })
  return { proc, display }
}

// A tray host on `display`, once it owns the tray; none when no stand-in was built (the tests of
// the tray host then fail on its absence, other runs go on without one).
async function startTrayHost(display) {
  if (!TRAY_HOST) return undefined
  const proc = spawn(TRAY_HOST, [], { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'inherit'] })
  await new Promise((resolve, reject) => {
    let text = ''
    proc.stdout.on('data', (d) => {
      text += d
      if (text.includes('ready\n')) resolve()
    })
    proc.on('exit', (code) => reject(new Error(`the tray host ended with ${code}`)))
  })
  return proc
}

export class Launcher {
  constructor(folder, proc, port, xvfb, startedAt, trayHost) {
    this.folder = folder
    this.trayHost = trayHost
    this.startedAt = startedAt // epoch ms (fractional) just before the program was spawned
    this.proc = proc
    this.port = port
    this.xvfb = xvfb
    this.output = ''
    this.exited = null
    proc.stdout.on('data', (d) => { this.output += d })
    proc.stderr.on('data', (d) => { this.output += d })
    this.exitPromise = new Promise((resolve) => proc.on('exit', (code, signal) => { this.exited = { code, signal }; resolve(this.exited) }))
  }

  async targets() {
    const res = await fetch(`http://127.0.0.1:${this.port}/json/list`)
    return res.json()
  }

  // The DevTools client of the page whose address matches `route` ("" for the main page).
  async page(route = '') {
    const want = `lanvora://localhost/index.html${route ? `#/${route}` : ''}`
    const target = await waitFor(async () => {
      if (this.exited) throw new FatalError(`launcher exited: ${JSON.stringify(this.exited)}\n${this.output}`)
      return (await this.targets()).find((t) => t.type === 'page' && (route ? t.url === want : t.url.startsWith(want) && !t.url.includes('#/') || t.url === want + '#/'))
    }, { what: `page ${want}` })
    const client = await CDP({ port: this.port, target: target.id })
    await client.Runtime.enable()
    const page = new Page(client)
    await waitFor(() => page.eval('typeof window.__ipc === "object"'), { what: 'the bridge in the page' })
    return page
  }

  // Drops `files` on the launcher's window titled `title` as a file manager does; resolves once
  // the window has taken them.
  dropFiles(title, files) {
    return helperRun(XDND_DROP, [title, ...files], this.xvfb.display)
  }

  // Saves the whole screen (the pages and what the toolkit shows beside them) to the build folder.
  async grabScreen(name) {
    fs.mkdirSync(SCREENSHOTS, { recursive: true })
    await helperRun(SCREEN_GRAB, [path.join(SCREENSHOTS, `${name}.png`)], this.xvfb.display)
  }

  // Ids of the running launchers of this program folder.
  launcherPids() {
    const pids = []
    for (const name of fs.readdirSync('/proc')) {
      if (!/^\d+$/.test(name)) continue
      try { if (fs.readlinkSync(`/proc/${name}/exe`) === this.folder.exe) pids.push(Number(name)) } catch {}
    }
    return pids
  }

  // Asks the launcher to end (as a session's logout does) and answers how it ended; then ends
  // its X server.
  async stop() {
    if (!this.exited) {
      try { process.kill(this.proc.pid, 'SIGTERM') } catch {}
      const t = setTimeout(() => { try { process.kill(this.proc.pid, 'SIGKILL') } catch {} }, 60000)
      await this.exitPromise
      clearTimeout(t)
    }
    try { this.trayHost?.kill('SIGKILL') } catch {}
    try { this.xvfb.proc.kill('SIGKILL') } catch {}
    return this.exited
  }
}

export class Page {
  constructor(client) { this.client = client }

  async eval(expression) {
    const r = await this.client.Runtime.evaluate({ expression, awaitPromise: true, returnByValue: true })
    if (r.exceptionDetails) {
      const ex = r.exceptionDetails.exception
      throw new Error(ex?.value !== undefined ? String(ex.value) : ex?.description || r.exceptionDetails.text)
    }
    return r.result.value
  }

  // Calls a command or operation; answers { ok, value } so refusals can be asserted.
  invoke(name, args = {}) {
    return this.eval(`window.__ipc.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}).then(v => ({ ok: true, value: v }), e => ({ ok: false, value: e }))`)
  }

  async screenshot(name) {
    try {
      const { data } = await this.client.Page.captureScreenshot({ format: 'png' })
      fs.mkdirSync(SCREENSHOTS, { recursive: true })
      fs.writeFileSync(path.join(SCREENSHOTS, `${name}.png`), Buffer.from(data, 'base64'))
    } catch { /* a hidden window has nothing to show */ }
  }

  close() { return this.client.close() }
}

// Runs a helper program on `display` to its end; rejects with what it said when it fails.
function helperRun(program, args, display) {
  return new Promise((resolve, reject) => {
    const p = spawn(program, args, { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'pipe'] })
    let said = ''
    p.stdout.on('data', (d) => { said += d })
    p.stderr.on('data', (d) => { said += d })
    p.on('error', reject)
    p.on('exit', (code) => (code === 0 ? resolve(said) : reject(new Error(`${path.basename(program)} ended with ${code}: ${said}`))))
  })
}

// Starts the launcher of `folder` with `args`; `extraEnv` adds variables. The desktop has a tray
// host unless `trayHost` is false. `through` is a command that runs the launcher (its arguments
// before the launcher's path), as `setpriv` does to take capabilities away.
export async function startLauncher(folder, { args = [], extraEnv = {}, trayHost = true, through = [] } = {}) {
  const xvfb = await startXvfb()
  const host = trayHost ? await startTrayHost(xvfb.display) : undefined
  const port = await freePort()
  const startedAt = performance.timeOrigin + performance.now()
  const [program, ...before] = [...through, folder.exe]
  const proc = spawn(program, [...before, ...args], {
    cwd: folder.prog,
    env: { ...folder.env, ...extraEnv, DISPLAY: xvfb.display, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` },
    stdio: ['ignore', 'pipe', 'pipe'],
  })
  return new Launcher(folder, proc, port, xvfb, startedAt, host)
}

// Runs the launcher binary of `folder` directly (no Xvfb) and waits for it to end.
export function runOnce(folder, args = [], extraEnv = {}) {
  return new Promise((resolve) => {
    const p = spawn(folder.exe, args, { cwd: folder.prog, env: { ...folder.env, ...extraEnv }, stdio: 'ignore' })
    const t = setTimeout(() => p.kill('SIGKILL'), 60000)
    p.on('exit', (code, signal) => { clearTimeout(t); resolve({ code, signal }) })
  })
}
