// How the tray shows the launcher and its connection.
import { LAUNCHER_VERSION } from './versions'

export const BASE_TOOLTIP = `LanvoraGame\n${LAUNCHER_VERSION}`
export const REQUESTING_LINE = '请求联机中...'
/** The title of the tray's notifications. */
export const TRAY_MESSAGE_TITLE = 'LanvoraGame'

/** The tooltip: the product and version, and an extra line when there is one. */
export function trayTooltip(extra?: string): string {
  return extra ? `${BASE_TOOLTIP}\n${extra}` : BASE_TOOLTIP
}

/** The tray image, relative to the program folder. */
export function trayIconPath(connected: boolean): string {
  return connected ? 'lanvora/icons/icon-inactive.ico' : 'lanvora/icons/icon.ico'
}
