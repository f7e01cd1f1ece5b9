// The notice of a core run that ended by itself. It always names how the run ended (its exit
// code, or the signal that killed it), so an old error line is never taken for the cause, and adds
// the run's last error line when it wrote one.

import type { CoreExit } from '~/platform/coreControl'

/** How a run ended, as the native side reports it; `error` only for a start that failed. */
export type CoreEndStatus = Omit<CoreExit, 'pid'>

// The names users meet in forums and guides; others are shown by number alone.
const SIGNAL_NAMES: Record<number, string> = {
  1: 'SIGHUP', 2: 'SIGINT', 6: 'SIGABRT', 9: 'SIGKILL', 11: 'SIGSEGV', 15: 'SIGTERM',
}

/** "退出码 3", "信号 9 SIGKILL", or null when the run has neither (it never started). */
function endStatusText(end: CoreEndStatus): string | null {
  if (typeof end.code === 'number') return `退出码 ${end.code}`
  if (typeof end.signal === 'number') {
    const name = SIGNAL_NAMES[end.signal]
    return name ? `信号 ${end.signal} ${name}` : `信号 ${end.signal}`
  }
  return null
}

/** The window's notice for the end of a run whose last error line is `lastError` ("" for none). */
export function coreEndNotice(end: CoreEndStatus, lastError: string): string {
  const status = endStatusText(end)
  if (status === null) return `内核已退出: ${end.error || lastError || '未知原因'}`
  return lastError ? `内核已退出 (${status})，最后的错误输出: ${lastError}` : `内核已退出 (${status})`
}
