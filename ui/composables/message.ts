// The one message helper: short plain-text notices at the top of the window. Repeats of the
// same text merge into one (grouping); text is never taken as markup.
import { ElMessage } from 'element-plus'

export type NoticeKind = 'success' | 'warning' | 'error' | 'info'

const DURATION_MS = 3000

/** Where failure notices also go: the main window's tray while the window is hidden. */
type FailureRelay = (text: string) => void
let failureRelay: FailureRelay | null = null

function show(type: NoticeKind, text: string, durationMs = DURATION_MS) {
  ElMessage({ type, message: String(text), grouping: true, duration: durationMs, dangerouslyUseHTMLString: false })
  if (type === 'error') failureRelay?.(String(text))
}

/** Hands every failure notice of this window to `relay` as well, until the returned function is called. */
export function relayFailures(relay: FailureRelay): () => void {
  failureRelay = relay
  return () => {
    if (failureRelay === relay) failureRelay = null
  }
}

/** A notice of one kind: its text and, where it stays longer or shorter than usual, its time in ms. */
const of = (type: NoticeKind) => (text: string, durationMs?: number) => show(type, text, durationMs)

export const notify = {
  success: of('success'),
  warning: of('warning'),
  error: of('error'),
  info: of('info'),
}
