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
 * The arguments of an `Exec` value: split at unquoted blanks, double quotes removed, the
 * backslash escapes inside quotes undone, field codes (%f, %U, ...) dropped and "%%" read as "%"
 * (also inside quotes, where field codes may not stand and are kept as written).
 */
export function execArguments(exec: string): string[] {
  const args: string[] = []
  let current = ''
  let started = false
  let quoted = false
  for (let i = 0; i < exec.length; i++) {
    const c = exec[i]
    if (quoted) {
      if (c === '\\' && i + 1 < exec.length && '"`$\\'.includes(exec[i + 1])) current += exec[++i]
      // Every literal "%" of the value is written "%%", quoted or not.
      else if (c === '%' && exec[i + 1] === '%') current += exec[++i]
      else if (c === '"') quoted = false
      else current += c
      continue
    }
    if (c === '"') {
      quoted = true
      started = true
    } else if (c === ' ' || c === '\t') {
      if (started) args.push(current)
      current = ''
      started = false
    } else if (c === '%' && i + 1 < exec.length) {
      const code = exec[++i]
      if (code === '%') current += '%'
      started = true
    } else {
      current += c
      started = true
    }
  }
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

/**
 * Reads each dropped file (other than an internet shortcut) as a launcher, in drop order: a
 * desktop entry gives its program as the target, any other file none (it is the program).
 * `readText` reads a desktop entry; its failure rejects the whole drop.
 */
export async function resolveDroppedFiles(
  paths: string[],
  readText: (path: string) => Promise<string>,
): Promise<ResolvedDrop[]> {
  const out: ResolvedDrop[] = []
  for (const path of paths) {
    const target = isDesktopEntry(path) ? desktopEntryProgram(await readText(path)) : ''
    out.push({ TargetPath: target, LinkFile: path })
  }
  return out
}
