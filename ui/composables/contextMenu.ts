// The web view's own context menu only on text inputs and elements that ask for it; only the
// element itself counts, not its ancestors.
import { useEventListener } from '@vueuse/core'

const MENU_CLASSES = ['el-input__inner', 'el-textarea__inner', 'allow-contextmenu']

export function allowsContextMenu(target: EventTarget | null): boolean {
  const classes = (target as Element | null)?.classList
  return !!classes && MENU_CLASSES.some(c => classes.contains(c))
}

export function useContextMenuRule(): void {
  useEventListener(document, 'contextmenu', (event: MouseEvent) => {
    if (!allowsContextMenu(event.target)) event.preventDefault()
  })
}
