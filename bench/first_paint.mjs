// Spawn to the main window's first paints in the launcher, against the minimal QtWebEngine program
// showing its one page. The headline figure is the paint of the launcher's form, the main window's
// working content; beside it the paint of its document's loading view, which comes first. The
// programs start one after the other, their order swapped every round, so a change of the
// machine's load falls on both alike; each pair gives one ratio, the last lines the median ratios
// and the reference figure.
import { firstPaint, median, startOurs, startReference } from './whole_program.mjs'

const ROUNDS = 9
// The form is complete and its frame drawn.
const FORM_SHOWN = `document.querySelector('.index-page form .index-room-name input') && document.querySelector('.index-page .index-start') && performance.getEntriesByName('lanvora:page-shown').length`

async function measure(start, ready) {
  const running = await start()
  try {
    return await firstPaint(running, ready)
  } finally {
    await running.stop()
  }
}

const loading = []
const form = []
const reference = []
const formRatios = []
const loadingRatios = []
for (let r = 0; r < ROUNDS; r++) {
  let x, y
  if (r % 2) {
    y = await measure(startReference)
    x = await measure(startOurs, FORM_SHOWN)
  } else {
    x = await measure(startOurs, FORM_SHOWN)
    y = await measure(startReference)
  }
  loading.push(x.first)
  form.push(x.content)
  reference.push(y.first)
  formRatios.push(x.content / y.first)
  loadingRatios.push(x.first / y.first)
  console.log(`round ${r + 1}: launcher form ${x.content.toFixed(0)} ms (loading view ${x.first.toFixed(0)} ms), reference ${y.first.toFixed(0)} ms`)
}
console.log(`first paint of the main window's form after spawn (${ROUNDS} rounds, interleaved): ratio ${median(formRatios).toFixed(2)}x ` +
  `(launcher ${median(form).toFixed(0)} ms; reference minimal QtWebEngine program's first contentful paint ${median(reference).toFixed(0)} ms; goal <= 1.3x)`)
console.log(`first contentful paint (the launcher's loading view) after spawn: ratio ${median(loadingRatios).toFixed(2)}x ` +
  `(launcher ${median(loading).toFixed(0)} ms, reference ${median(reference).toFixed(0)} ms; goal <= 1.15x)`)
