// The client and relay-server logs: the newest 1,000 lines of a core, each ended by a line feed,
// with the room password kept out of them.

export const LOG_LINES = 1000
/** What a password reads as in a log, whatever its length. */
export const MASK = '********'

const SECRET_FLAG = '--network-secret'

/** The log with `line` added, the oldest lines dropped so that at most 1,000 remain. */
export function appendLogLine(log: string, line: string): string {
  const pieces = log.split('\n')
  const kept = pieces.length > LOG_LINES ? pieces.slice(-LOG_LINES).join('\n') : log
  return `${kept}${line}\n`
}

/** The password a run's argument list carries, or "" when it carries none. */
export function runSecret(args: readonly string[]): string {
  const i = args.indexOf(SECRET_FLAG)
  return i >= 0 && i + 1 < args.length ? args[i + 1] : ''
}

// A core that prints its configuration writes the secret as `network_secret = "..."`; with a
// configuration-file start the launcher does not know the password, so the key gives it away.
const SECRET_KEY = /(network_secret\s*[=:]\s*)(["'])(.*?)\2/g

/**
 * The line as it may be kept: the echo of the run's argument list with the password replaced by
 * the mask, and every other occurrence of the password (and a printed `network_secret` value)
 * masked as well.
 */
export function maskLine(line: string, args: readonly string[]): string {
  const secret = runSecret(args)
  const hide = (text: string) => (secret ? text.split(secret).join(MASK) : text)
  if (secret && line === args.join(' ')) {
    const i = args.indexOf(SECRET_FLAG)
    // The flag itself stays readable even when the password is a part of its name.
    return args.map((a, k) => (k === i + 1 ? MASK : k === i ? a : hide(a))).join(' ')
  }
  return hide(line.replace(SECRET_KEY, (_, key: string, q: string) => `${key}${q}${MASK}${q}`))
}
