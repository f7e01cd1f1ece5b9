// Readers of netsh's output: the IPv4 interface table and the firewall's profile states.

export interface InterfaceRow {
  index: string
  metric: string
  MTU: string
  status: string
  name: string
}

// The table is laid out with ASCII spaces and tabs only. A device name may hold any other white
// space (U+3000, U+00A0...), which stays part of the name.
const lines = (text: string) =>
  text
    .split('\n')
    .map(l => l.replace(/^[ \t\r]+|[ \t\r]+$/g, '').replace(/[ \t]+/g, ' '))
    .filter(l => l !== '')

/**
 * The rows of `netsh interface ipv4 show interface`: after the heading and its rule of dashes,
 * each line is index, metric, MTU, state and the name (which may hold spaces).
 */
export function readInterfaceTable(stdout: string): InterfaceRow[] {
  return lines(stdout)
    .slice(2)
    .map(line => {
      const [index, metric, MTU, status, ...rest] = line.split(' ')
      return { index, metric, MTU, status: status ?? '', name: rest.join(' ') }
    })
}

export interface FirewallState {
  domain: boolean
  public: boolean
  dedicated: boolean
}

const PROFILE_WORDS: [string, keyof FirewallState][] = [
  ['域', 'domain'],
  ['公用', 'public'],
  ['专用', 'dedicated'],
]

/**
 * The profiles' states from `netsh advfirewall show allprofiles state`: pairs of a profile
 * heading and its state line ("状态 <state>"), then netsh's closing line. A profile is on unless
 * its state reads "关闭"; headings of no known profile are skipped. Throws on a heading without
 * a state line.
 */
export function readFirewallState(stdout: string): FirewallState {
  const state: FirewallState = { domain: false, public: false, dedicated: false }
  const rows = stdout
    .trim()
    .replace(/-+/g, '')
    .split('\n')
    .map(l => l.trim())
    .filter(l => l !== '')
    .slice(0, -1)
  for (let i = 0; i < rows.length; i += 2) {
    const heading = rows[i]
    const stateLine = rows[i + 1]
    if (stateLine === undefined) throw new Error(`no state line after "${heading}"`)
    const value = stateLine.replace(/状态\s*/, '')
    const profile = PROFILE_WORDS.find(([word]) => heading.includes(word))
    if (profile) state[profile[1]] = value !== '关闭'
  }
  return state
}

export interface RunOutput {
  code: number | null
  stdout: string
  stderr: string
}

/**
 * Whether a program that ran did what it was asked: exit code 0. Otherwise the reason to show,
 * its error output, else its output, else the exit code (a refused authorisation ends here too).
 */
export function runFailure(out: RunOutput): string | null {
  if (out.code === 0) return null
  return out.stderr.trim() || out.stdout.trim() || (out.code === null ? 'terminated by a signal' : `exit code ${out.code}`)
}
