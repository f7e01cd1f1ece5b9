// The one message helper: short plain-text notices at the top of the window. Repeats of the
// same text merge into one (grouping); text is never taken as markup.
import { ElMessage } from 'element-plus'

export type NoticeKind = 'success' | 'warning' | 'error' | 'info'

const DURATION_MS = 3000

function show(type: NoticeKind, text: string) {
  ElMessage({ type, message: String(text), grouping: true, duration: DURATION_MS, dangerouslyUseHTMLString: false })
}

export const notify = {
  success: (text: string) => show('success', text),
  warning: (text: string) => show('warning', text),
  error: (text: string) => show('error', text),
  info: (text: string) => show('info', text),
}
