// The main page's parts composed once: its components take them from here instead of a long list
// of props.
import { computed, inject, provide, type InjectionKey } from 'vue'
import { useConfigFileDialog } from '~/composables/useConfigFileDialog'
import { useConnection } from '~/composables/useConnection'
import { useCoreManager } from '~/composables/useCoreManager'
import { useMainForm } from '~/composables/useMainForm'
import { useMainMenu } from '~/composables/useMainMenu'
import { useMainStartup } from '~/composables/useMainStartup'
import { useMainTray } from '~/composables/useMainTray'
import { useMainWindows } from '~/composables/useMainWindows'
import { useRoomShare } from '~/composables/useRoomShare'

function composeMainPage() {
  const configFiles = useConfigFileDialog()
  const tray = useMainTray()
  const connection = useConnection({ tray, configStartArgs: configFiles.configStartArgs })
  const cores = useCoreManager(connection)
  const windows = useMainWindows(connection)
  const startup = useMainStartup({ connection, cores, tray, windows })
  const form = useMainForm(connection)
  const rooms = useRoomShare()
  const menu = useMainMenu({ connection, configFiles, windows, rooms })
  const serverRunning = computed(() => connection.server.pid.value !== null)
  const startDisabled = computed(() => connection.state.startLoading || !cores.coreVersion.value || cores.update.value)
  return { configFiles, tray, connection, cores, windows, startup, form, rooms, menu, serverRunning, startDisabled }
}

export type MainPage = ReturnType<typeof composeMainPage>

// A registered symbol: the dialogs, loaded on their own, find the page even from another copy of
// this module (a test's fresh module graph).
const MAIN_PAGE: InjectionKey<MainPage> = Symbol.for('lanvora:main-page')

/** Called once by the main page. */
export function provideMainPage(): MainPage {
  const page = composeMainPage()
  provide(MAIN_PAGE, page)
  return page
}

/** The main page's parts, in its components. */
export function useMainPage(): MainPage {
  const page = inject(MAIN_PAGE)
  if (!page) throw new Error('useMainPage() outside the main page')
  return page
}
