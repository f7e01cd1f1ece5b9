import { writeText } from '~/platform/clipboard'
import { notify } from './message'

/** Puts `text` on the clipboard and says whether that worked. */
export async function copyText(text: string, successText = '复制成功'): Promise<void> {
  try {
    await writeText(text)
    notify.success(successText)
  }
  catch (err) {
    console.error(err)
    notify.error('复制失败')
  }
}
