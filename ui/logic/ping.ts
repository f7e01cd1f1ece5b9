// The log of a ping test: one line per attempt, then "完毕".
import type { PlatformKind } from './platformKind'

/** Whole numbers from 1 to 10 attempts. */
export const PING_COUNT_MIN = 1
export const PING_COUNT_MAX = 10

export const clampPingCount = (n: number | null | undefined) =>
  Math.min(PING_COUNT_MAX, Math.max(PING_COUNT_MIN, Math.round(Number.isFinite(n) ? (n as number) : PING_COUNT_MIN)))

/**
 * The reply line of one attempt's output: Windows' ping prints it third (after a blank line and
 * the "Pinging" line), Linux' `ping -c 1` second. Kept with its line end (Windows' carriage
 * return, else a line feed) so each attempt stands on a line of its own.
 */
export function replyLine(stdout: string, platform: PlatformKind): string {
  const line = stdout.split('\n')[platform === 'windows' ? 2 : 1] ?? ''
  return /[\r\n]$/.test(line) ? line : `${line}\n`
}

export interface PingOutput {
  stdout: string
  stderr: string
}

/** What attempt `r` adds to the log. */
export function pingLogEntry(r: number, out: PingOutput, platform: PlatformKind): string {
  let text = ''
  if (out.stdout !== '') text += `${r} - ${replyLine(out.stdout, platform)}`
  if (out.stderr !== '') text += `${r}error - ${out.stderr}`
  return text
}

export const PING_DONE = '完毕'

/**
 * Runs `count` attempts one after another, 1,000 ms apart, adding each attempt's entry to the log
 * as it comes and "完毕" at the end. An attempt that cannot be run rejects, and no further attempt
 * is made.
 */
export async function runPingTest(
  count: number,
  platform: PlatformKind,
  attempt: () => Promise<PingOutput>,
  wait: (ms: number) => Promise<void>,
  append: (text: string) => void,
): Promise<void> {
  for (let r = 1; r <= count; r++) {
    append(pingLogEntry(r, await attempt(), platform))
    if (r < count) await wait(1000)
  }
  append(PING_DONE)
}
