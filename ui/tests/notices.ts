// The notices a page showed, for page tests; cleared between tests (grouping would otherwise fold
// a repeated text into the last test's notice).
import { ElMessage } from 'element-plus'

export const notices = () => [...document.querySelectorAll('.el-message__content')].map(m => m.textContent?.trim())

export function clearNotices() {
  ElMessage.closeAll()
  document.querySelectorAll('.el-message').forEach(m => m.remove())
}
