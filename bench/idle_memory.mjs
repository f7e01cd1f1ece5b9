// Memory of the idle launcher's process tree 10 s after its spawn, each physical page counted once
// (the sum of the processes' proportional set sizes), against the minimal QtWebEngine program
// showing its one page. Both run side by side in each round, so the machine's state falls on both
// alike; the last line gives the median ratio and the reference figure.
import { sideBySideRounds } from './side_by_side.mjs'
import { median, startOurs, startReference, treePss } from './whole_program.mjs'

const ROUNDS = 5
const IDLE_MS = 10000

const sleepUntil = (t) => new Promise((r) => setTimeout(r, Math.max(0, t - (performance.timeOrigin + performance.now()))))

const ours = []
const reference = []
const ratios = []
await sideBySideRounds(ROUNDS, startOurs, startReference, async (a, b, r) => {
  await sleepUntil(a.program.startedAt + IDLE_MS)
  const x = treePss(a.program.proc.pid)
  await sleepUntil(b.program.startedAt + IDLE_MS)
  const y = treePss(b.program.proc.pid)
  if (a.program.exited || b.program.exited) throw new Error('a program ended before it was measured')
  ours.push(x)
  reference.push(y)
  ratios.push(x / y)
  console.log(`round ${r + 1}: launcher ${(x / 1024).toFixed(1)} MB, reference ${(y / 1024).toFixed(1)} MB`)
})
console.log(`idle process-tree memory (PSS) at 10 s (${ROUNDS} rounds, side by side): ratio ${median(ratios).toFixed(2)}x ` +
  `(launcher ${(median(ours) / 1024).toFixed(1)} MB, reference minimal QtWebEngine program ` +
  `${(median(reference) / 1024).toFixed(1)} MB; goal <= 1.05x)`)
