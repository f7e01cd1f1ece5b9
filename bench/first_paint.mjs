// Spawn to the main window's first contentful paint in the launcher, against the minimal
// QtWebEngine program showing its one page. The programs start one after the other, their order
// swapped every round, so a change of the machine's load falls on both alike; each pair gives one
// ratio, and the last line gives the median ratio and the reference figure. The launcher's first
// paint is its document's loading view; the paint of its interface is given beside it.
import { firstPaint, median, startOurs, startReference } from './whole_program.mjs'

const ROUNDS = 9

async function measure(start) {
  const running = await start()
  try {
    return await firstPaint(running)
  } finally {
    await running.stop()
  }
}

const ours = []
const content = []
const reference = []
const ratios = []
for (let r = 0; r < ROUNDS; r++) {
  let x, y
  if (r % 2) {
    y = await measure(startReference)
    x = await measure(startOurs)
  } else {
    x = await measure(startOurs)
    y = await measure(startReference)
  }
  ours.push(x.first)
  content.push(x.content)
  reference.push(y.first)
  ratios.push(x.first / y.first)
  console.log(`round ${r + 1}: launcher ${x.first.toFixed(0)} ms (interface ${x.content.toFixed(0)} ms), reference ${y.first.toFixed(0)} ms`)
}
console.log(`first contentful paint after spawn (${ROUNDS} rounds, interleaved): ratio ${median(ratios).toFixed(2)}x ` +
  `(launcher ${median(ours).toFixed(0)} ms, its interface painted at ${median(content).toFixed(0)} ms; reference minimal QtWebEngine program ${median(reference).toFixed(0)} ms; ` +
  'goal <= 1.15x)')
