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

// Milliseconds from the program's spawn to its main page's first contentful paint (for the
// launcher, its document's loading view), and to the frame in which the page's own content
// replaced the loading view, as the interface marks it ("lanvora:page-shown"; the first paint
// again for a page that has no such mark). `ready` is an expression that holds once that content
// is complete (for the launcher, its form).
export async function firstPaint(running, ready = 'true') {
  const client = await running.client()
  try {
    const at = await waitFor(() => evaluate(client, `(() => {
      const e = performance.getEntriesByName('first-contentful-paint')[0]
      return e ? performance.timeOrigin + e.startTime : null
    })()`), { interval: 20, what: 'the first contentful paint' })
    const content = await waitFor(() => evaluate(client, `(() => {
      if (!(${ready})) return null
      const shown = performance.getEntriesByName('lanvora:page-shown')[0]
      return shown ? performance.timeOrigin + shown.startTime : ${at}
    })()`), { interval: 20, what: 'the page content' })
    return { first: at - running.program.startedAt, content: content - running.program.startedAt }
  } finally {
    await client.close()
  }
}

// The ids of a process and all its descendants.
export function processTree(root) {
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
  const tree = []
  const todo = [root]
  while (todo.length) {
    const pid = todo.pop()
    tree.push(pid)
    todo.push(...(children.get(pid) || []))
  }
  return tree
}

// Proportional set size (kB) of a process and all its descendants: each physical page counted
// once, shared pages split between the processes that map them.
export function treePss(root) {
  let total = 0
  for (const pid of processTree(root)) {
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))
      if (m) total += Number(m[1])
    } catch { /* ended meanwhile */ }
  }
  return total
}

// The web engine's renderer processes under a program's process. A renderer forked by the
// engine's zygote keeps the zygote's command line, so it shows as a zygote whose parent is one.
export function rendererPids(root) {
  const type = (pid) => {
    try { return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').find((a) => a.startsWith('--type=')) } catch { return undefined }
  }
  const parent = (pid) => {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8')
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1])
    } catch { return 0 }
  }
  return processTree(root).filter((pid) => type(pid) === '--type=renderer' ||
    (type(pid) === '--type=zygote' && type(parent(pid)) === '--type=zygote'))
}

// Seconds of processor time (user and system) the processes have used so far.
const TICKS_PER_SECOND = 100 // USER_HZ, the unit of /proc/<pid>/stat on Linux
export function cpuSeconds(pids) {
  let ticks = 0
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8')
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
      ticks += Number(fields[11]) + Number(fields[12])
    } catch { /* ended meanwhile */ }
  }
  return ticks / TICKS_PER_SECOND
}

// Seconds the renderer's main thread has spent running tasks so far, from the DevTools protocol's
// performance metrics of one of its pages (the counter covers the whole thread, whichever
// window's task it ran). The client must have called Performance.enable.
export async function mainThreadSeconds(client) {
  const { metrics } = await client.Performance.getMetrics()
  return metrics.find((m) => m.name === 'TaskDuration').value
}

// The p-th percentile (0..100) of the values, nearest rank.
export function percentile(xs, p) {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.min(s.length - 1, Math.max(0, Math.ceil((p / 100) * s.length) - 1))]
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms))
