// The log window's lines: the pushed client log split into entries, each with its colour.

export type LogLineType = 'primary' | 'danger' | 'warning' | 'info'

export interface LogLineEntry {
  /** The text and its number: two equal lines are still two entries. */
  id: string
  text: string
  type: LogLineType
}

// "err" and "fail" also cover "error" and "failed".
const DANGER_WORDS = ['err', 'fail', 'exception']

/** The colour of line `index` of the list: the first tests that holds decides. */
export function classifyLogLine(line: string, index: number): LogLineType {
  // The first line is normally the echoed argument list.
  if (index === 0) return 'primary'
  const lower = line.toLocaleLowerCase()
  if (DANGER_WORDS.some(w => lower.includes(w))) return 'danger'
  if (lower.includes('warn')) return 'warning'
  if (lower.includes('new peer connection')) return 'primary'
  return 'info'
}

/** The entries of a pushed log: lines that are empty or blank are left out, the others kept as they are. */
export function splitLogLines(text: string): LogLineEntry[] {
  return text
    .split('\n')
    .filter(line => line.trim() !== '')
    .map((line, i) => ({ id: `${line}-${i}`, text: line, type: classifyLogLine(line, i) }))
}
