// What the whole-program benchmarks share: the launcher and the minimal QtWebEngine program, each
// started in a program folder of its own under its own X server, their pages over the DevTools
// protocol, and the figures taken from them.
import fs from 'node:fs'
import path from 'node:path'
import { createRequire } from 'node:module'
import { makeProgramFolder, startLauncher, waitFor } from '../tests/e2e/harness.mjs'

// The DevTools client lives with the end-to-end tests.
const CDP = createRequire(new URL('../tests/e2e/harness.mjs', import.meta.url))('chrome-remote-interface')

const REFERENCE = process.env.LANVORA_REFERENCE_BIN

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}

export async function evaluate(client, expression) {
  const r = await client.Runtime.evaluate({ expression, awaitPromise: true, returnByValue: true })
  if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description || r.exceptionDetails.text)
  return r.result.value
}

// One of the two programs, running: `program` is the harness's launcher object (its process,
// DevTools port and spawn time), `isMain` picks its main page among the DevTools targets.
async function start(folder, isMain, args) {
  const program = await startLauncher(folder, { args })
  return {
    program,
    // A DevTools client of the main page, once that page exists.
    async client() {
      const target = await waitFor(async () => {
        if (program.exited) throw new Error(`the program ended: ${JSON.stringify(program.exited)}\n${program.output}`)
        return (await program.targets()).find((t) => t.type === 'page' && isMain(t.url))
      }, { interval: 20, what: 'the main page' })
      const client = await CDP({ port: program.port, target: target.id })
      await client.Runtime.enable()
      return client
    },
    async stop() {
      await program.stop()
      fs.rmSync(folder.root, { recursive: true, force: true })
    },
  }
}

export function startOurs(args = []) {
  return start(makeProgramFolder(), (url) => url.startsWith('lanvora://localhost/index.html') && !/#\/./.test(url), args)
}

export function startReference(args = []) {
  const folder = makeProgramFolder()
  const exe = path.join(folder.prog, 'minimal-webengine')
  fs.copyFileSync(REFERENCE, exe)
  fs.chmodSync(exe, 0o755)
  return start({ ...folder, exe }, () => true, args)
}

// Milliseconds from the program's spawn to its main page's first contentful paint, and to the
// frame in which the page's own content replaced its loading view (the same paint for a page that
// has none).
export async function firstPaint(running) {
  const client = await running.client()
  try {
    const at = await waitFor(() => evaluate(client, `(() => {
      const e = performance.getEntriesByName('first-contentful-paint')[0]
      return e ? performance.timeOrigin + e.startTime : null
    })()`), { interval: 20, what: 'the first contentful paint' })
    const content = await evaluate(client, `new Promise((resolve) => {
      const loading = () => document.getElementById('__nuxt-loader')
      const frame = () => requestAnimationFrame(() => resolve(performance.timeOrigin + performance.now()))
      if (!loading()) return resolve(${at})
      new MutationObserver((_, observer) => {
        if (loading()) return
        observer.disconnect()
        frame()
      }).observe(document.body, { childList: true })
    })`)
    return { first: at - running.program.startedAt, content: content - running.program.startedAt }
  } finally {
    await client.close()
  }
}

// Proportional set size (kB) of a process and all its descendants: each physical page counted
// once, shared pages split between the processes that map them.
export function treePss(root) {
  const children = new Map()
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8')
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
      if (!children.has(ppid)) children.set(ppid, [])
      children.get(ppid).push(Number(name))
    } catch { /* ended meanwhile */ }
  }
  let total = 0
  const todo = [root]
  while (todo.length) {
    const pid = todo.pop()
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))
      if (m) total += Number(m[1])
    } catch { /* ended meanwhile */ }
    todo.push(...(children.get(pid) || []))
  }
  return total
}
