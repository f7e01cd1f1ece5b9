// The interface under the core's output, with the main window joined and the log window open.
// The fake core prints numbered lines ("flood <n>: ..."); what the benchmark reads is what reaches
// the pages, never the interface's own state:
// - lines reaching the main page: counted on the page's web channel, every numbered line that the
//   native side delivered to it, whatever form the events take;
// - the log window's pushes: a mutation observer on its document notes when a higher line number
//   first appears in what it shows (whatever the rows look like, a full list or only the visible
//   part), so a push that reaches the screen is seen when the page gets to it.
import { waitFor } from '../tests/e2e/harness.mjs'
import { probeRoundTrips, startJoinable } from './joined_launcher.mjs'
import {
  cpuSeconds, mainThreadSeconds, median, percentile, rendererPids, sleep, treePss,
} from './whole_program.mjs'

// Counts the distinct numbered lines the web channel hands to the page.
const COUNT_DELIVERED = `(() => {
  const transport = qt.webChannelTransport
  const deliver = transport.onmessage
  const seen = new Set()
  window.__benchLines = () => seen.size
  transport.onmessage = (message) => {
    const data = typeof message.data === 'string' ? message.data : JSON.stringify(message.data)
    for (const m of data.matchAll(/flood (\\d+):/g)) seen.add(m[1])
    return deliver.call(transport, message)
  }
  return typeof deliver === 'function'
})()`

// Notes [time, highest line number] whenever a higher numbered line first shows in the window.
const WATCH_SHOWN = `(() => {
  const marks = []
  let highest = 0
  window.__benchShown = () => ({ highest, marks })
  new MutationObserver((records) => {
    let top = highest
    for (const r of records) {
      const texts = r.type === 'characterData' ? [r.target.data] : [...r.addedNodes].map((n) => n.textContent || '')
      for (const t of texts) for (const m of t.matchAll(/flood (\\d+):/g)) top = Math.max(top, Number(m[1]))
    }
    if (top > highest) {
      highest = top
      marks.push([performance.now(), top])
    }
  }).observe(document.body, { childList: true, subtree: true, characterData: true })
  return true
})()`

// The launcher joined with the log window open, its core set to print `lines`; answers the
// running benchmark's pages and the idle memory taken before the core starts.
async function prepare(lines) {
  const app = await startJoinable({
    FAKE_CORE_LINES_BURST: String(lines.burst),
    FAKE_CORE_LINES_COUNT: String(lines.count),
    FAKE_CORE_LINES_RATE: String(lines.rate),
  })
  try {
    const log = await app.open('.index-log', 'log')
    if (!(await app.main.eval(COUNT_DELIVERED))) throw new Error('the web channel of the main page is not up')
    await log.eval(WATCH_SHOWN)
    await app.main.client.Performance.enable()
    await sleep(3000) // both windows settle
    const idle = median([treePss(app.launcher.proc.pid), (await sleep(500), treePss(app.launcher.proc.pid)),
      (await sleep(500), treePss(app.launcher.proc.pid))])
    return { app, log, idle }
  } catch (e) {
    await app.stop()
    throw e
  }
}

const shown = (log) => log.eval('window.__benchShown()')

// 10,000 lines/s for 20 s.
export async function flood({ rate = 10000, seconds = 20 } = {}) {
  const total = rate * seconds
  const { app, log, idle } = await prepare({ burst: 0, count: total, rate })
  try {
    const renderers = rendererPids(app.launcher.proc.pid)
    const cpu0 = cpuSeconds(renderers)
    const t0 = performance.now()
    const stopProbe = probeRoundTrips(app.main)
    await app.join()
    // The core prints for `seconds`; the pages get a minute more to catch up.
    const delivered = await waitFor(async () => {
      const n = await app.main.eval('window.__benchLines()')
      return n >= total || performance.now() - t0 > (seconds + 60) * 1000 ? n : null
    }, { interval: 500, timeout: (seconds + 120) * 1000, what: 'the lines to reach the main page' })
    const roundTrips = await stopProbe()
    const busyFor = (performance.now() - t0) / 1000
    const cpu = (cpuSeconds(renderers) - cpu0) / busyFor
    const last = await waitFor(async () => {
      const s = await shown(log)
      return s.highest >= total || performance.now() - t0 > (seconds + 60) * 1000 ? s : null
    }, { interval: 500, timeout: (seconds + 120) * 1000, what: 'the last line in the log window' })
    const end = treePss(app.launcher.proc.pid)
    let gap = 0
    for (let i = 1; i < last.marks.length; i++) gap = Math.max(gap, last.marks[i][0] - last.marks[i - 1][0])
    const shownFor = last.marks.length ? (last.marks.at(-1)[0] - last.marks[0][0]) / 1000 : 0
    console.log(`flood: ${rate} lines/s for ${seconds} s, main and log windows open (the main page received ${delivered} of ${total} lines; ` +
      `the log window showed ${last.marks.length} pushes in ${shownFor.toFixed(1)} s, its last line ${last.highest})`)
    console.log(`flood: lines lost ${total - delivered} (goal 0)`)
    console.log(`flood: main-page round trip during the flood p99 ${percentile(roundTrips, 99).toFixed(0)} ms, ` +
      `p50 ${percentile(roundTrips, 50).toFixed(0)} ms over ${roundTrips.length} calls (goal p99 <= 100 ms)`)
    console.log(`flood: longest gap between log-window pushes ${(gap / 1000).toFixed(2)} s` +
      `${last.highest < total ? ` (the last line never showed)` : ''} (goal <= 1 s)`)
    console.log(`flood: renderer CPU ${(cpu * 100).toFixed(0)} % over ${busyFor.toFixed(1)} s (goal <= 100 %)`)
    console.log(`flood: memory (PSS of the process tree) at the end ${(end / 1024).toFixed(0)} MB over idle ` +
      `${(idle / 1024).toFixed(0)} MB: ${(end / idle).toFixed(2)}x (goal <= 1.3x)`)
  } finally {
    await app.stop()
  }
}

// A full log (the burst), then 2 lines/s: the share of time the renderer's main thread is busy.
export async function quiet({ burst = 1500, rate = 2, seconds = 15 } = {}) {
  const { app, log } = await prepare({ burst, count: rate * (seconds + 40), rate })
  try {
    await app.join()
    await waitFor(async () => (await shown(log)).highest >= burst, { interval: 500, timeout: 120000, what: 'the full log in the log window' })
    await sleep(2000)
    const from = (await shown(log)).highest
    const busy0 = await mainThreadSeconds(app.main.client)
    const t0 = performance.now()
    await sleep(seconds * 1000)
    const busy = (await mainThreadSeconds(app.main.client) - busy0) / ((performance.now() - t0) / 1000)
    const to = (await shown(log)).highest
    console.log(`quiet log: ${rate} lines/s after ${burst} lines, main and log windows open: renderer main thread busy ` +
      `${(busy * 100).toFixed(1)} % over ${seconds} s (lines ${from + 1} to ${to} shown meanwhile) (goal <= 10 %)`)
  } finally {
    await app.stop()
  }
}

const which = process.argv[2] || 'all'
if (which === 'flood' || which === 'all') await flood()
if (which === 'quiet' || which === 'all') await quiet()
