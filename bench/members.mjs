// The member window with a large room: the fake command-line client answers PEERS generated
// members (their latencies change from run to run, so every refresh changes the table). Figures:
// the renderer main thread's time per refresh, net of what it spent meanwhile without the member
// window, and the refresh period, from the times of the client's member-list runs (a refresh is
// scheduled a second after the previous one's answers were handled, so the page's own work
// lengthens it).
import { waitFor } from '../tests/e2e/harness.mjs'
import { startJoinable } from './joined_launcher.mjs'
import { mainThreadSeconds, median, sleep } from './whole_program.mjs'

const PEERS = 500
const SECONDS = 15
const MEMBER_LIST = '-o json peer list'

const app = await startJoinable({ FAKE_CLI_PEERS: String(PEERS) })
try {
  await app.join()
  await app.main.client.Performance.enable()
  await sleep(2000)
  // What the thread does without the member window: the main page joined.
  let busy0 = await mainThreadSeconds(app.main.client)
  let t0 = performance.now()
  await sleep(5000)
  const baseline = (await mainThreadSeconds(app.main.client) - busy0) / ((performance.now() - t0) / 1000)

  const member = await app.open('.index-member', 'member')
  await waitFor(() => member.eval(`document.body.innerText.includes('player-2')`), { timeout: 120000, what: 'the member table' })
  await sleep(3000)
  busy0 = await mainThreadSeconds(app.main.client)
  t0 = performance.now()
  const from = Date.now()
  await sleep(SECONDS * 1000)
  const busy = await mainThreadSeconds(app.main.client) - busy0
  const wall = (performance.now() - t0) / 1000
  const runs = app.cliRuns(MEMBER_LIST).filter((t) => t >= from && t <= Date.now())
  const periods = runs.slice(1).map((t, i) => t - runs[i])
  if (periods.length < 2) throw new Error(`only ${runs.length} member-list runs in ${SECONDS} s`)
  const perRefresh = ((busy - baseline * wall) / runs.length) * 1000
  console.log(`members: ${PEERS} peers: renderer main-thread time per refresh ${perRefresh.toFixed(0)} ms ` +
    `(${runs.length} refreshes in ${wall.toFixed(1)} s; ${(baseline * 1000).toFixed(0)} ms/s without the window taken off) (goal <= 50 ms)`)
  console.log(`members: ${PEERS} peers: refresh period ${(median(periods) / 1000).toFixed(2)} s median, ` +
    `${(Math.max(...periods) / 1000).toFixed(2)} s longest (goal <= 1.3 s)`)
} finally {
  await app.stop()
}
