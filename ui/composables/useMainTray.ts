// The tray icon "main" that the native side made at start: the main page takes it over, sets its
// menu, and shows the connection in its tooltip and image. Without a tray every call does nothing.
import { onScopeDispose, shallowRef } from 'vue'
import { trayIconPath, trayTooltip, BASE_TOOLTIP, TRAY_MESSAGE_TITLE } from '~/logic/tray'
import { Menu, Separator } from '~/platform/menu'
import { join, resourceDir } from '~/platform/path'
import { TrayIcon, trayHostAvailable } from '~/platform/tray'
import { getCurrentWindow } from '~/platform/window'
import { relayFailures } from '~/composables/message'

export interface TrayActions {
  toggleWindow: () => unknown
  toggleConnection: () => unknown
  reconnect: () => unknown
  toggleTheme: () => unknown
  openPublicPeers: () => unknown
  quit: () => unknown
}

const ignore = (p: Promise<unknown>) => { p.catch(() => {}) }

export function useMainTray() {
  const tray = shallowRef<TrayIcon | null>(null)

  async function initTray(actions: TrayActions): Promise<TrayIcon | null> {
    try {
      const icon = await TrayIcon.getById('main')
      if (!icon) throw new Error('no tray icon "main"')
      const run = (action: () => unknown) => () => { Promise.resolve(action()).catch(e => console.error(e)) }
      ignore(icon.setTooltip(BASE_TOOLTIP))
      ignore(icon.setShowMenuOnLeftClick(false))
      ignore(Menu.new({
        id: 'main',
        items: [
          { id: 'show', text: '显示 / 隐藏', action: run(actions.toggleWindow) },
          { id: 'exchangeConnection', text: '联机 / 断开', action: run(actions.toggleConnection) },
          { id: 'reconnect', text: '重新联机', action: run(actions.reconnect) },
          { id: 'theme', text: '主题切换', action: run(actions.toggleTheme) },
          Separator,
          { id: 'publicPeers', text: '公共节点', action: run(actions.openPublicPeers) },
          Separator,
          { id: 'quit', text: '退出', action: run(actions.quit) },
        ],
      }).then(menu => icon.setMenu(menu)))
      tray.value = icon
      stopRelay()
      stopRelay = relayFailures(text => void notifyFromTray(text))
    } catch (error) {
      console.error('Error while creating tray icon:', error)
      tray.value = null
    }
    return tray.value
  }

  // A failure said while the window is hidden in the tray would be seen by nobody: the tray says
  // it too, as the desktop's notification.
  let stopRelay = () => {}
  async function notifyFromTray(text: string) {
    const icon = tray.value
    if (!icon) return
    try {
      if (!(await getCurrentWindow().isVisible())) await icon.showMessage(TRAY_MESSAGE_TITLE, text)
    } catch (e) {
      console.error(e)
    }
  }
  onScopeDispose(() => stopRelay())

  function setTrayTooltip(extra?: string): Promise<void> {
    return tray.value ? tray.value.setTooltip(trayTooltip(extra)).catch(e => console.error(e)) : Promise.resolve()
  }

  async function setTrayIcon(connected: boolean): Promise<void> {
    const icon = tray.value
    if (!icon) return
    try {
      await icon.setIcon(await join(await resourceDir(), trayIconPath(connected)))
    } catch (e) {
      console.error(e)
    }
  }

  // Whether the icon can bring the window back: it was taken over and a tray host shows it. Asked
  // afresh each time, since a panel may start or end while the program runs; a failed answer
  // counts as no host, so the window is never hidden beyond reach.
  async function canHideToTray(): Promise<boolean> {
    if (!tray.value) return false
    return trayHostAvailable().catch((e) => {
      console.error(e)
      return false
    })
  }

  return { tray, initTray, setTrayTooltip, setTrayIcon, canHideToTray }
}
