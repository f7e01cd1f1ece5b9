// How many core output lines a second the main page can add to a log: each line masked for the
// room password and pushed into the ring, as the output listeners do, with the ring already full
// (the case where the old log re-split its whole text for every line). Standalone: the interface's
// TypeScript is bundled with the esbuild that the interface's build installs.
import { createRequire } from 'node:module'
import path from 'node:path'

const UI = path.resolve(import.meta.dirname, '../ui')
const esbuild = createRequire(path.join(UI, 'package.json'))('esbuild')

const entry = `
export { LogRing, lineMasker } from './logic/coreLog'
export { isErrorLine } from './logic/logLines'
`
const { outputFiles } = await esbuild.build({
  stdin: { contents: entry, resolveDir: UI, loader: 'ts' },
  bundle: true,
  format: 'esm',
  platform: 'neutral',
  write: false,
  alias: { '~': UI },
  logLevel: 'silent',
})
const { LogRing, lineMasker, isErrorLine } = await import(`data:text/javascript;base64,${Buffer.from(outputFiles[0].text).toString('base64')}`)

const ARGS = ['-d', '--network-name', 'room', '--network-secret', 'e', '--peers', 'tcp://relay.example:11010']
// A mix like a core's: info lines, now and then a warning, an error or a printed secret.
const SAMPLES = [
  '2025-01-01T00:00:00.000000+08:00 INFO lanvora_core::peers::peer_manager: new peer connection added. conn_info: peer_id: 1234',
  '2025-01-01T00:00:00.000000+08:00 INFO lanvora_core::tunnel: udp tunnel packet received, len: 1420',
  '2025-01-01T00:00:00.000000+08:00 WARN lanvora_core::peers: relay slow, latency 320 ms',
  '2025-01-01T00:00:00.000000+08:00 ERROR lanvora_core::connector: connect to tcp://1.2.3.4:11010 failed',
  'network_secret = "e"',
  ARGS.join(' '),
]
const LINES = 2_000_000
const lines = Array.from({ length: 4096 }, (_, i) => `${SAMPLES[i % SAMPLES.length]} #${i}`)

function run(count) {
  const ring = new LogRing()
  const mask = lineMasker(ARGS)
  let lastError = ''
  for (let i = 0; i < count; i++) {
    const kept = mask(lines[i & 4095])
    ring.push(kept)
    if (isErrorLine(kept)) lastError = kept
  }
  return ring.size + lastError.length
}

run(200_000) // warm up
const start = process.hrtime.bigint()
run(LINES)
const seconds = Number(process.hrtime.bigint() - start) / 1e9
console.log(`log append: ${Math.round(LINES / seconds).toLocaleString('en-US')} lines/s (goal >= 200,000)`)
