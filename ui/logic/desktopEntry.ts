// What a dropped launcher points to. A desktop entry (".desktop") starts the program of its
// `Exec` key; every other dropped file is the program itself.
import type { ResolvedDrop } from './gameList'

export const isDesktopEntry = (path: string) => path.endsWith('.desktop')

// Escapes of a string value: \s \n \t \r \\ (others are kept as written).
const VALUE_ESCAPES: Record<string, string> = { s: ' ', n: '\n', t: '\t', r: '\r', '\\': '\\' }

function unescapeValue(value: string): string {
  return value.replace(/\\(.)/g, (all, c: string) => VALUE_ESCAPES[c] ?? all)
}

/** The value of `key` in the group "[Desktop Entry]", escapes undone; null when absent. */
function desktopEntryValue(text: string, key: string): string | null {
  let inGroup = false
  for (const raw of text.split('\n')) {
    const line = raw.replace(/\r$/, '').trim()
    if (line === '' || line.startsWith('#')) continue
    if (line.startsWith('[')) {
      inGroup = line === '[Desktop Entry]'
      continue
    }
    if (!inGroup) continue
    const eq = line.indexOf('=')
    if (eq > 0 && line.slice(0, eq).trim() === key) return unescapeValue(line.slice(eq + 1).trim())
  }
  return null
}

/**
 * The arguments of an `Exec` value, split as desktops split it: at unquoted blanks; double quotes
 * removed with the backslash escapes inside them undone; single quotes keep what they hold; a
 * backslash outside quotes keeps the next character (a blank, for one); field codes (%f, %U, ...)
 * dropped and "%%" read as "%" (also inside quotes, where field codes may not stand and are kept
 * as written). A quote left open makes the value unreadable: no arguments.
 */
export function execArguments(exec: string): string[] {
  const args: string[] = []
  let current = ''
  let started = false
  let quote: '' | '"' | "'" = ''
  for (let i = 0; i < exec.length; i++) {
    const c = exec[i]
    // Every literal "%" of the value is written "%%", quoted or not.
    if (c === '%' && exec[i + 1] === '%') {
      current += exec[++i]
      started = true
      continue
    }
    if (quote === "'") {
      if (c === "'") quote = ''
      else current += c
      continue
    }
    if (quote === '"') {
      if (c === '\\' && i + 1 < exec.length && '"`$\\'.includes(exec[i + 1])) current += exec[++i]
      else if (c === '"') quote = ''
      else current += c
      continue
    }
    if (c === '"' || c === "'") {
      quote = c
      started = true
    } else if (c === ' ' || c === '\t' || c === '\n') {
      if (started) args.push(current)
      current = ''
      started = false
    } else if (c === '\\' && i + 1 < exec.length) {
      current += exec[++i]
      started = true
    } else if (c === '%' && i + 1 < exec.length) {
      i++
      started = true
    } else {
      current += c
      started = true
    }
  }
  if (quote) return []
  if (started) args.push(current)
  // An argument that held nothing but field codes vanishes with them.
  return args.filter(a => a !== '')
}

/** The program a desktop entry starts: the first argument of its `Exec` key; "" when none. */
export function desktopEntryProgram(text: string): string {
  const exec = desktopEntryValue(text, 'Exec')
  if (exec === null) return ''
  return execArguments(exec)[0] ?? ''
}

/** A drop read as launchers: what each file starts, and the desktop entries whose program is not found. */
export interface DroppedLaunchers {
  resolved: ResolvedDrop[]
  /** [the desktop entry's path, the program it names ("" for none)], in drop order. */
  unfound: [string, string][]
}

/**
 * Reads each dropped file (other than an internet shortcut) as a launcher, in drop order: a
 * desktop entry gives its program as the target, any other file none (it is the program). A
 * program named without a folder is the one `findProgram` finds on the search path; a desktop
 * entry whose program is not found adds nothing. `readText` reads a desktop entry; its failure
 * rejects the whole drop.
 */
export async function resolveDroppedFiles(
  paths: string[],
  readText: (path: string) => Promise<string>,
  findProgram: (name: string) => Promise<string | null>,
): Promise<DroppedLaunchers> {
  const out: DroppedLaunchers = { resolved: [], unfound: [] }
  for (const path of paths) {
    if (!isDesktopEntry(path)) {
      out.resolved.push({ TargetPath: '', LinkFile: path })
      continue
    }
    const program = desktopEntryProgram(await readText(path))
    let target: string | null = null
    if (program.startsWith('/')) target = program
    else if (program && !program.includes('/')) target = await findProgram(program)
    if (target) out.resolved.push({ TargetPath: target, LinkFile: path })
    else out.unfound.push([path, program])
  }
  return out
}

/** What the window says of a dropped desktop entry whose program is not found. */
export function unfoundProgramMessage(entryPath: string, program: string): string {
  const file = entryPath.slice(entryPath.lastIndexOf('/') + 1)
  return program ? `未添加 ${file}: 找不到它启动的程序 ${program}` : `未添加 ${file}: 它没有指明启动的程序`
}
