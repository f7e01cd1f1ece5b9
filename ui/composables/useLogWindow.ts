// The log window: the client log pushed by the main window every 650 ms, as coloured lines that
// follow the end unless the user has scrolled up. Only the rows on screen are rendered; a line too
// long for the view is cut into rows of one height, so the list needs no measuring.
import { useElementSize, useVirtualList } from '@vueuse/core'
import { computed, nextTick, ref, shallowRef, watch } from 'vue'
import { logRows, wrapLine, type LogEntry } from '~/logic/logLines'
import { PageEvent } from '~/platform/pageEvents'
import { copyText } from './clipboardText'
import { useHeldLog } from './useHeldLog'
import { useSubscription } from './subscription'

const COPIED = '复制记录成功'
export const ROW_HEIGHT = 28
/**
 * Room a row leaves at its right: the copy button follows the text, and its tooltip shows at the
 * button's right, inside the view. And the indent of a line's later rows.
 */
const ROW_PADDING = 10
const BUTTON_ROOM = 80
const INDENT = 16
/** The view's width before it has been laid out. */
const FALLBACK_WIDTH = 580

export function useLogWindow() {
  const { held, take } = useHeldLog('log')
  /** The lines shown (blank ones left out), oldest first. */
  const log = shallowRef<LogEntry[]>([])
  const autoScrollToBottom = ref(true)
  const hasLog = ref(false)

  const widthOf = charWidths()
  // A line is cut once for each width of the view.
  const pieces = new WeakMap<LogEntry, { width: number; text: string[] }>()
  function wrap(e: LogEntry): string[] {
    const width = textWidth.value
    const hit = pieces.get(e)
    if (hit && hit.width === width) return hit.text
    const text = wrapLine(e.text, width, widthOf, INDENT)
    pieces.set(e, { width, text })
    return text
  }
  const viewWidth = shallowRef(0)
  const textWidth = computed(() => Math.max(40, (viewWidth.value || FALLBACK_WIDTH) - ROW_PADDING - BUTTON_ROOM))
  const rows = computed(() => logRows(log.value, wrap))

  const { list, containerProps, wrapperProps } = useVirtualList(rows, { itemHeight: ROW_HEIGHT, overscan: 10 })
  /** The scrolling view, bound by the page through `containerProps`. */
  const view = containerProps.ref
  const { width } = useElementSize(view)
  watch(width, (w) => { viewWidth.value = w })

  function toBottom() {
    const el = view.value
    // At once rather than smoothly: the scroll events of an animation would read as the user
    // scrolling up and stop the following.
    if (el && autoScrollToBottom.value) el.scrollTop = el.scrollHeight
  }

  useSubscription<unknown>(PageEvent.Logs, async (push) => {
    if (!take(push)) return
    log.value = held.shown()
    hasLog.value = held.entries.length > 0
    await nextTick()
    toBottom()
  })

  /** The line under the pointer, for the one copy button the rows share: where its row's text ends. */
  const hovered = ref<{ seq: number; top: number; left: number } | null>(null)

  function onScroll() {
    const el = view.value
    hovered.value = null
    // One pixel of slack: scroll positions may be fractional on scaled screens.
    if (el) autoScrollToBottom.value = el.scrollTop + el.clientHeight >= el.scrollHeight - 1
  }

  function onRowHover(event: MouseEvent) {
    const row = (event.target as Element | null)?.closest?.('[data-seq]') as HTMLElement | null
    const el = view.value
    if (!row || !el) return
    const box = el.getBoundingClientRect()
    const text = row.querySelector('.log-text')?.getBoundingClientRect() ?? row.getBoundingClientRect()
    hovered.value = { seq: Number(row.dataset.seq), top: row.getBoundingClientRect().top - box.top, left: text.right - box.left }
  }

  const clearHover = () => { hovered.value = null }
  const textOf = (seq: number) => held.entries.find(e => e.seq === seq)?.text ?? ''
  const copyLine = (text: string) => copyText(text, COPIED)
  const copyHovered = () => { if (hovered.value) copyLine(textOf(hovered.value.seq)) }
  const copyAll = () => copyText(held.text(), COPIED)

  return {
    log, rows, list, containerProps, wrapperProps, view, hasLog, autoScrollToBottom,
    hovered, onScroll, onRowHover, clearHover, copyLine, copyHovered, copyAll,
  }
}

/** The width of a character in the view's font, measured once per character. */
function charWidths(): (ch: string) => number {
  const cache = new Map<string, number>()
  let ctx: CanvasRenderingContext2D | null | undefined
  return (ch) => {
    let w = cache.get(ch)
    if (w !== undefined) return w
    if (ctx === undefined) {
      try {
        ctx = document.createElement('canvas').getContext('2d')
        if (ctx) ctx.font = `14px ${getComputedStyle(document.body).fontFamily || 'sans-serif'}`
      } catch { ctx = null }
    }
    // A tab reaches at most the next stop, eight spaces on.
    const measured = ctx ? ctx.measureText(ch === '\t' ? ' '.repeat(8) : ch).width : 0
    w = measured > 0 ? measured : (ch.codePointAt(0)! >= 0x1100 ? 14 : 8)
    cache.set(ch, w)
    return w
  }
}
