// The child windows of the interface. Each label is also the route its window shows ("#/" + label).
// Sizes are logical pixels, as requested at creation (the window-state plug-in may restore a size
// it saved for the label).

export type ChildLabel =
  | 'nodesList' | 'gameList' | 'member' | 'log' | 'cidr' | 'advance' | 'tool' | 'server' | 'storage-listener'

export interface ChildWindowSpec {
  label: ChildLabel
  title: string
  width: number
  height: number
  minWidth?: number
  minHeight?: number
  resizable: boolean
  /** Further window options of this child. */
  extra?: Record<string, unknown>
}

export const CHILD_WINDOWS: readonly ChildWindowSpec[] = [
  { label: 'nodesList', title: '公共服务器节点', width: 1000, height: 600, minWidth: 800, minHeight: 500, resizable: true },
  { label: 'gameList', title: '本地游戏列表', width: 800, height: 400, minWidth: 800, minHeight: 400, resizable: true },
  { label: 'member', title: '成员列表', width: 875, height: 380, resizable: true },
  { label: 'log', title: '联机日志', width: 600, height: 380, resizable: false },
  { label: 'cidr', title: '子网代理', width: 600, height: 380, resizable: false },
  { label: 'advance', title: '高级选项', width: 600, height: 380, resizable: false },
  { label: 'tool', title: '增强工具', width: 460, height: 480, resizable: true },
  { label: 'server', title: '自建服务器', width: 550, height: 460, minWidth: 550, minHeight: 460, resizable: true },
  {
    label: 'storage-listener', title: '存储监听', width: 0, height: 0, minWidth: 0, minHeight: 0, resizable: false,
    extra: { x: 9999, y: 9999, transparent: true, hiddenTitle: true, alwaysOnBottom: true, visible: false },
  },
]

export function childWindowSpec(label: ChildLabel): ChildWindowSpec {
  return CHILD_WINDOWS.find(w => w.label === label)!
}

/** The window options of a child as its opener passes them (overlaying the common ones). */
export function childWindowOptions(label: ChildLabel): Record<string, unknown> {
  const { title, width, height, minWidth, minHeight, resizable, extra } = childWindowSpec(label)
  const options: Record<string, unknown> = { url: `#/${label}`, title, width, height, resizable }
  if (minWidth !== undefined) options.minWidth = minWidth
  if (minHeight !== undefined) options.minHeight = minHeight
  return { ...options, ...extra }
}

/** The configured width of the main window: children open this far (plus a gap) right of it. */
export const MAIN_WINDOW_WIDTH = 340
export const CHILD_GAP = 5

/**
 * Position of a child in logical pixels, from the calling window's scale factor and outer
 * position in physical pixels.
 */
export function childPosition(scale: number, outer: { x: number, y: number }): { x: number, y: number } {
  const x = outer.x + Math.ceil((MAIN_WINDOW_WIDTH + CHILD_GAP) * scale)
  return { x: x / scale, y: outer.y / scale }
}

export interface Area {
  x: number
  y: number
  width: number
  height: number
}

/**
 * Where a window of `size` at `wanted` ends up inside `area` (all logical pixels): it stays where
 * it fits, moves left and up as far as needed to fit, and never past the area's left or top edge,
 * so a window larger than the area starts at its corner.
 */
export function fitInArea(wanted: { x: number, y: number }, size: { width: number, height: number }, area: Area): { x: number, y: number } {
  const fit = (at: number, length: number, start: number, extent: number) =>
    Math.max(start, Math.min(at, start + extent - length))
  return { x: fit(wanted.x, size.width, area.x, area.width), y: fit(wanted.y, size.height, area.y, area.height) }
}
