// The client and relay-server logs: a ring of the newest 1,000 lines of a core, each line numbered
// by a sequence number that never repeats, so that a window fed from it takes only what it lacks;
// and the room password kept out of every line.

export const LOG_LINES = 1000
/** What a password reads as in a log, whatever its length. */
export const MASK = '********'

const SECRET_FLAG = '--network-secret'

/**
 * What a log window is sent: the lines from sequence number `from` on (line k has `from + k`),
 * and `first`, the oldest line the sender still holds; lines before it are gone (dropped past
 * the cap, or the log was emptied for a new run).
 */
export interface LogPush {
  first: number
  from: number
  lines: string[]
}

/** The newest `capacity` lines; adding one costs the same however many are held. */
export class LogRing {
  private readonly slots: string[]
  private end = 0
  private count = 0

  constructor(readonly capacity = LOG_LINES) {
    this.slots = new Array<string>(capacity)
  }

  /** The sequence number of the oldest line held (equal to `next` when empty). */
  get first(): number { return this.end - this.count }
  /** The sequence number the next line gets. */
  get next(): number { return this.end }
  get size(): number { return this.count }

  push(line: string): void {
    this.slots[this.end % this.capacity] = line
    this.end++
    if (this.count < this.capacity) this.count++
  }

  /** Drops every line; numbering goes on, so a window can tell the new lines from the old. */
  clear(): void {
    this.count = 0
  }

  /** The lines from sequence number `seq` on, oldest first (from the first held when `seq` is older). */
  linesFrom(seq: number): string[] {
    const out: string[] = []
    for (let s = Math.max(seq, this.first); s < this.end; s++) out.push(this.slots[s % this.capacity])
    return out
  }

  /** The whole log as text, each line ended by a line feed. */
  text(): string {
    return this.linesFrom(0).map(l => `${l}\n`).join('')
  }

  pushFrom(seq: number): LogPush {
    return { first: this.first, from: Math.max(seq, this.first), lines: this.linesFrom(seq) }
  }
}

/**
 * The feed of one window from a ring: every `take` carries the lines added since the one before.
 * `rewind` makes the next `take` start at `seq` (0: the whole ring), for a window just opened or
 * one that reports lines missing.
 */
export class LogFeed {
  private cursor = 0
  constructor(private readonly ring: LogRing) {}

  rewind(seq = 0): void {
    this.cursor = seq
  }

  take(): LogPush {
    const push = this.ring.pushFrom(this.cursor)
    this.cursor = this.ring.next
    return push
  }
}

// A printed configuration gives the secret away by its key: `network_secret = "..."`,
// `"network_secret": "..."`, `network_secret: Some("...")` or an unquoted value.
const SECRET_KEY = /(network_secret["']?\s*[=:]\s*(?:Some\()?)(?:(["'])(?:\\.|(?!\2).)*\2|[^\s,;)}\]]+)/g
// The flag and its value in a line other than the run's own echo.
const SECRET_ARG = /(--network-secret[ =])\S+/g

/**
 * The masking of one run with argument list `args`: the run's echo has the element after
 * "--network-secret" replaced by the mask; in other lines the value after that flag or after a
 * `network_secret` key is masked. The password is never looked for elsewhere, so a short one does
 * not eat into other words.
 */
export function lineMasker(args: readonly string[]): (line: string) => string {
  const i = args.indexOf(SECRET_FLAG)
  const secret = i >= 0 && i + 1 < args.length ? args[i + 1] : ''
  const echo = args.join(' ')
  const maskedEcho = args.map((a, k) => (k === i + 1 && i >= 0 ? MASK : a)).join(' ')
  const knownArg = secret ? `${SECRET_FLAG} ${secret}` : ''
  return (line) => {
    if (line === echo) return maskedEcho
    if (!line.includes('secret')) return line
    const known = knownArg && line.includes(knownArg) ? line.split(knownArg).join(`${SECRET_FLAG} ${MASK}`) : line
    return known
      .replace(SECRET_KEY, (_, key: string, q?: string) => (q ? `${key}${q}${MASK}${q}` : `${key}${MASK}`))
      .replace(SECRET_ARG, `$1${MASK}`)
  }
}
