// Small operations that several pages share. Plain functions: no DOM, no native calls.

/** A settled result: [null, value] when fulfilled, [reason, undefined] when rejected. */
export type Settled<T, E = unknown> = [null, T] | [E, undefined]

/**
 * Waits for `promise` and never rejects. A rejection without a reason (undefined or null) would
 * read as success to callers that test the first element, so it becomes an Error.
 */
export async function awaitTo<T, E = unknown>(promise: Promise<T>): Promise<Settled<T, E>> {
  try {
    return [null, await promise]
  }
  catch (reason) {
    return [(reason ?? new Error('rejected without a reason')) as E, undefined]
  }
}

/**
 * Numbers the runs of one operation, so that only the newest answer is used: each run calls the
 * returned function as it begins and gets a test that holds until a newer run begins.
 */
export function latestWins(): () => () => boolean {
  let runs = 0
  return () => {
    const run = ++runs
    return () => run === runs
  }
}

const PROTOCOLS = ['tcp', 'udp', 'ws', 'wss', 'srv', 'schema'] as const

/** The protocols offered for relay servers and direct connections; a fresh list each call. */
export function protocolList(): string[] {
  return [...PROTOCOLS]
}

/** Every protocol joined with every server, protocols outer: tcp://A, tcp://B, udp://A, ... */
export function peerUrls(protocols: readonly string[], servers: readonly string[], separator: string): string[] {
  return protocols.flatMap(p => servers.map(s => `${p}${separator}${s}`))
}

const RESERVED_NAMES = new Set([
  'CON', 'PRN', 'AUX', 'NUL',
  ...Array.from({ length: 9 }, (_, i) => `COM${i + 1}`),
  ...Array.from({ length: 9 }, (_, i) => `LPT${i + 1}`),
])
// At least one allowed character, then a last one that is neither a space nor a dot.
// eslint-disable-next-line no-control-regex
const FILE_NAME = /^[^<>:"/\\|?*\u0000-\u001F]+[^<>:"/\\|?*\u0000-\u001F .]$/

// A file name's limit on Linux is 255 bytes; Windows counts 255 UTF-16 units, never more than
// the UTF-8 bytes, so the bytes decide on both.
const NAME_MAX_BYTES = 255

/**
 * True when `name` can serve as a Windows file name (saved rooms keep that rule on every system)
 * and fits this system's limit.
 */
export function isValidFileName(name: string): boolean {
  if (new TextEncoder().encode(name).length > NAME_MAX_BYTES) return false
  if (RESERVED_NAMES.has(name.toUpperCase())) return false
  return FILE_NAME.test(name)
}

/** The reason a native call gave up with, as text: a rejection's text or an error's message. */
export function failureReason(reason: unknown): string {
  const text = reason instanceof Error ? reason.message : typeof reason === 'string' ? reason : ''
  return text.trim() || '未知错误'
}
