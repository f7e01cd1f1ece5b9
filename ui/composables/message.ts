// The one message helper: short plain-text notices at the top of the window. Repeats of the
// same text merge into one (grouping); text is never taken as markup.
import { ElMessage } from 'element-plus'
import { onScopeDispose, type Ref } from 'vue'

export type NoticeKind = 'success' | 'warning' | 'error' | 'info'

const DURATION_MS = 3000
/** Space between a bar that notices keep clear of and the first notice. */
const BAR_GAP = 8

// The bar of controls this window's notices start below, if any.
let bar: Ref<HTMLElement | null | undefined> | undefined

/** Where a notice starts: below the bar when there is one, else the library's own place. */
function placement(): { offset?: number } {
  const el = bar?.value
  return el ? { offset: Math.round(el.getBoundingClientRect().bottom) + BAR_GAP } : {}
}

/** Where failure notices also go: the main window's tray while the window is hidden. */
type FailureRelay = (text: string) => void
let failureRelay: FailureRelay | null = null

function show(type: NoticeKind, text: string, durationMs = DURATION_MS) {
  ElMessage({ type, message: String(text), grouping: true, duration: durationMs, dangerouslyUseHTMLString: false, ...placement() })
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

/**
 * The window's notices start below `el`, a bar at the top whose buttons answer them (a failed
 * refresh and its "刷新"), so a notice never covers them; until the calling scope ends.
 */
export function keepNoticesBelow(el: Ref<HTMLElement | null | undefined>) {
  bar = el
  onScopeDispose(() => {
    if (bar === el) bar = undefined
  })
}
