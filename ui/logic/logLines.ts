// A log window's side of the log: the lines it holds, taken from the main window's pushes by
// sequence number, each with its colour, and cut into pieces that fit the view's width.
import type { LogPush } from './coreLog'

export type LogLineType = 'primary' | 'danger' | 'warning' | 'info'

export interface LogEntry {
  /** The line's sequence number in the main window's log: never repeats, so it keys the row. */
  seq: number
  text: string
  /** The line's colour anywhere but at the top of the list. */
  type: LogLineType
}

// "err" and "fail" also cover "error" and "failed".
const DANGER_WORDS = ['err', 'fail', 'exception']

const hasDangerWord = (lower: string) => DANGER_WORDS.some(w => lower.includes(w))

/**
 * A line that reads as an error, tested on a core's every line: the plain lower-casing costs a
 * fraction of the locale's, and for these ASCII words they differ only by a few locales' rules for I.
 */
export function isErrorLine(line: string): boolean {
  return hasDangerWord(line.toLowerCase())
}

/** The colour of line `index` of the list: the first tests that holds decides. */
export function classifyLogLine(line: string, index: number): LogLineType {
  // The first line is normally the echoed argument list.
  if (index === 0) return 'primary'
  const lower = line.toLocaleLowerCase()
  if (hasDangerWord(lower)) return 'danger'
  if (lower.includes('warn')) return 'warning'
  if (lower.includes('new peer connection')) return 'primary'
  return 'info'
}

export function isLogPush(value: unknown): value is LogPush {
  const p = value as LogPush | null
  return typeof p === 'object' && p !== null && Number.isInteger(p.first) && Number.isInteger(p.from) &&
    Array.isArray(p.lines) && p.lines.every(l => typeof l === 'string')
}

export interface TakeResult {
  changed: boolean
  /** Lines are missing from this sequence number on: ask the sender to go back there. */
  missingFrom?: number
}

/** The lines a window holds, blank ones included, oldest first. */
export class HeldLog {
  entries: LogEntry[] = []
  /** The sequence number of the line expected next. */
  next = 0

  take(push: LogPush): TakeResult {
    const end = push.from + push.lines.length
    let changed = false
    // Numbers only grow while the sender lives; smaller ones mean it started over.
    if (end < this.next) {
      changed = this.entries.length > 0
      this.entries = []
      this.next = 0
    }
    let cut = 0
    while (cut < this.entries.length && this.entries[cut].seq < push.first) cut++
    if (cut > 0) {
      this.entries.splice(0, cut)
      changed = true
    }
    const want = Math.max(this.next, push.first)
    if (push.from > want) return { changed, missingFrom: want }
    for (let s = want; s < end; s++) {
      const text = push.lines[s - push.from]
      this.entries.push({ seq: s, text, type: classifyLogLine(text, 1) })
      changed = true
    }
    this.next = Math.max(want, end)
    return { changed }
  }

  /** The lines to show: those that are empty or blank are left out. */
  shown(): LogEntry[] {
    return this.entries.filter(e => e.text.trim() !== '')
  }

  /** Everything held as text, each line ended by a line feed. */
  text(): string {
    return this.entries.map(e => `${e.text}\n`).join('')
  }
}

const isBlank = (ch: string) => ch === ' ' || ch === '\t'

/**
 * `text` cut into pieces of at most `width` (the first) or `width - indent` (the others), by the
 * width of each character as `widthOf` measures it. A piece ends after its last blank when it has
 * one after some text, so words stay whole; a word longer than the row is cut at its edge. Each
 * piece holds at least one character, and the pieces joined give the text back.
 */
export function wrapLine(text: string, width: number, widthOf: (ch: string) => number, indent = 0): string[] {
  const chars = [...text]
  const pieces: string[] = []
  let start = 0
  let room = width
  let used = 0
  // Where the piece may end: just after its last blank that follows some text; -1 while none.
  let afterBlank = -1
  let hasText = false
  for (let i = 0; i < chars.length; ) {
    const w = widthOf(chars[i])
    if (i > start && used + w > room) {
      const cut = afterBlank > start ? afterBlank : i
      pieces.push(chars.slice(start, cut).join(''))
      // The word after the blank moves on to the next piece and is measured again there.
      start = i = cut
      room = width - indent
      used = 0
      afterBlank = -1
      hasText = false
      continue
    }
    if (isBlank(chars[i])) {
      if (hasText) afterBlank = i + 1
    } else {
      hasText = true
    }
    used += w
    i++
  }
  pieces.push(chars.slice(start).join(''))
  return pieces
}

/** One row of the log view: a piece of a line, all of one height. */
export interface LogRow {
  /** The line's number and the piece's: stable while the line is held. */
  key: string
  seq: number
  text: string
  type: LogLineType
  /** A piece after a line's first one (shown indented). */
  cont: boolean
}

/** The rows of the lines shown: the first line in "primary", each cut by `wrap`. */
export function logRows(entries: readonly LogEntry[], wrap: (entry: LogEntry) => string[]): LogRow[] {
  const rows: LogRow[] = []
  entries.forEach((e, i) => {
    const type = i === 0 ? 'primary' : e.type
    wrap(e).forEach((text, k) => rows.push({ key: `${e.seq}.${k}`, seq: e.seq, text, type, cont: k > 0 }))
  })
  return rows
}
