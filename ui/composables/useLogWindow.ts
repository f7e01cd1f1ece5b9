// The log window: the client log pushed by the main window every 650 ms, as coloured lines that
// follow the end unless the user has scrolled up.
import { nextTick, ref, shallowRef } from 'vue'
import { splitLogLines, type LogLineEntry } from '~/core/logLines'
import { PageEvent } from '~/platform/pageEvents'
import { copyText } from './clipboardText'
import { useWindowEvent } from './useWindowEvent'

const COPIED = '复制记录成功'

export function useLogWindow() {
  const log = shallowRef<LogLineEntry[]>([])
  const originLog = ref('')
  const autoScrollToBottom = ref(true)
  /** The scrolling view, bound by the page. */
  const view = ref<HTMLElement | null>(null)

  useWindowEvent<string>(PageEvent.Logs, async push => {
    const text = typeof push === 'string' ? push : ''
    // The whole log comes with every push, changed or not.
    if (text === originLog.value) return
    originLog.value = text
    log.value = splitLogLines(text)
    await nextTick()
    if (autoScrollToBottom.value && view.value) view.value.scrollTo({ top: view.value.scrollHeight, behavior: 'smooth' })
  })

  function onScroll() {
    const el = view.value
    // One pixel of slack: scroll positions may be fractional on scaled screens.
    if (el) autoScrollToBottom.value = el.scrollTop + el.clientHeight >= el.scrollHeight - 1
  }

  const copyLine = (text: string) => copyText(text, COPIED)
  const copyAll = () => copyText(originLog.value, COPIED)

  return { log, originLog, autoScrollToBottom, view, onScroll, copyLine, copyAll }
}
