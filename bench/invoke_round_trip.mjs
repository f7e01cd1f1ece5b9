// Page -> native -> page round trip of get_exe_directory in the launcher, against a web-channel
// echo of the same call shape in the minimal QtWebEngine program. Each program runs under its own
// X server; the last line gives the ratio (the median of paired blocks) and the reference figure.
import fs from 'node:fs'
import { makeProgramFolder, startLauncher, waitFor } from '../tests/e2e/harness.mjs'
import { sideBySideRounds } from './side_by_side.mjs'
import { evaluate, median, startReference as startMinimal } from './whole_program.mjs'

const ROUNDS = 5
const CALLS = 10000
const BLOCK = 100 // timers in a page are coarse: each sample is the mean of a block of calls

// Per-call time (ms) of one block of sequential calls made by `call` in the page; the first
// block of a page warms it up.
const block = (call) => `(async () => {
  const call = ${call};
  const t = performance.now();
  for (let i = 0; i < ${BLOCK}; i++) await call();
  return (performance.now() - t) / ${BLOCK};
})()`

// The launcher in a fresh program folder: a block runner for its main page, and its end.
async function startOurs() {
  const folder = makeProgramFolder()
  const launcher = await startLauncher(folder)
  const page = await launcher.page()
  const answer = await page.invoke('get_exe_directory')
  if (!answer.ok) throw new Error(`get_exe_directory failed: ${JSON.stringify(answer)}`)
  const code = block(`() => window.__ipc.invoke('get_exe_directory')`)
  return {
    run: () => page.eval(code),
    stop: async () => {
      await page.close()
      await launcher.stop()
      fs.rmSync(folder.root, { recursive: true, force: true })
    },
  }
}

async function startReference() {
  const program = await startMinimal(['--echo'])
  const client = await program.client()
  await waitFor(() => evaluate(client, 'typeof window.echo === "object"'), { what: 'the echo object' })
  const code = block(`() => new Promise((resolve) => window.echo.invoke(1, 'get_exe_directory', '{}', false,
    (now) => resolve(JSON.parse(now.slice(1)))))`)
  return {
    run: () => evaluate(client, code),
    stop: async () => {
      await client.close()
      await program.stop()
    },
  }
}

// The two programs' blocks alternate; each pair of blocks gives one ratio.
const ours = []
const reference = []
const ratios = []
await sideBySideRounds(ROUNDS, startOurs, startReference, async (a, b, r) => {
  for (let i = 0; i < 5; i++) { await a.run(); await b.run() }
  for (let i = 0; i < CALLS / BLOCK; i++) {
    const x = await a.run()
    const y = await b.run()
    ours.push(x)
    reference.push(y)
    ratios.push(x / y)
  }
  console.log(`round ${r + 1}: launcher ${median(ours.slice(-CALLS / BLOCK)).toFixed(4)} ms, ` +
    `reference ${median(reference.slice(-CALLS / BLOCK)).toFixed(4)} ms per call`)
})
console.log(`invoke round trip (${ROUNDS} rounds of ${CALLS} calls each, blocks of ${BLOCK} interleaved): ` +
  `ratio ${median(ratios).toFixed(2)}x (launcher ${median(ours).toFixed(4)} ms, ` +
  `reference web-channel echo ${median(reference).toFixed(4)} ms per call; goal <= 1.15x)`)
