// The main page from its start to its end: the tray, the settings file, the autostart entry, the
// listeners, the starts asked for at launch, the window and its close-to-tray, and quitting.
import { onScopeDispose, ref, watch } from 'vue'
import { UI_CONFIG_PATH } from '~/logic/uiConfigFile'
import { mergeUiConfigFile, UI_CONFIG_FORMAT_ERROR } from '~/logic/uiConfigMerge'
import { autostartIsEnabled, spawnAutostart } from '~/platform/autostart'
import { getMatches } from '~/platform/cli'
import { stopCommand } from '~/platform/coreControl'
import type { UnlistenFn } from '~/platform/event'
import { BaseDirectory, exists, mkdir, readTextFile } from '~/platform/fs'
import { getCurrentWindow, Size } from '~/platform/window'
import { setDarkMode } from '~/composables/darkMode'
import { notify } from '~/composables/message'
import { usePreventSleep } from '~/composables/preventSleep'
import { listenStoreChanges, shareFileServers, writeUiConfigFile } from '~/composables/storeSync'
import { heldRemover, type Remover } from '~/composables/subscription'
import type { useConnection } from '~/composables/useConnection'
import type { useCoreManager } from '~/composables/useCoreManager'
import type { useMainTray } from '~/composables/useMainTray'
import type { useMainWindows } from '~/composables/useMainWindows'
import { useMainStore } from '~/stores/main'

const inResource = { baseDir: BaseDirectory.Resource }

export interface MainPageParts {
  connection: ReturnType<typeof useConnection>
  cores: ReturnType<typeof useCoreManager>
  tray: ReturnType<typeof useMainTray>
  windows: ReturnType<typeof useMainWindows>
}

const logged = (e: unknown) => { console.error(e) }

export function useMainStartup({ connection, cores, tray, windows }: MainPageParts) {
  const store = useMainStore()
  const configJsonSeverUrl = ref<string[]>([])
  const sleep = usePreventSleep()
  let quitting = false
  // Window listeners registered after awaits, outside the scope: removed with it all the same.
  const removers: Remover[] = []
  const keep = (pending: Promise<UnlistenFn>) => { removers.push(heldRemover(pending)) }

  async function toggleMainWindow() {
    const main = getCurrentWindow()
    if (await main.isVisible()) return main.hide()
    await main.show()
    await main.unminimize()
    await main.setFocus()
  }

  async function quitApp() {
    quitting = true
    await stopCommand(connection.client.pid.value).catch(logged)
    await stopCommand(connection.server.pid.value).catch(logged)
    await sleep.stop().catch(logged)
  }

  async function quitAndClose() {
    await quitApp()
    await getCurrentWindow().close()
  }

  function toggleTheme() {
    store.theme = !store.theme
    setDarkMode(store.theme)
  }

  const trayReady = tray.initTray({
    toggleWindow: toggleMainWindow,
    toggleConnection: connection.startConnection,
    reconnect: connection.reconnectConnection,
    toggleTheme,
    openPublicPeers: windows.openNodesListWindow,
    quit: quitAndClose,
  })
  listenStoreChanges(undefined, () => configJsonSeverUrl.value)
  // The other windows' writers add the same servers (none until the file is read).
  watch(configJsonSeverUrl, servers => shareFileServers(servers), { immediate: true })

  function normaliseServerList() {
    const urls: unknown = store.config.serverUrl
    if (typeof urls === 'string') store.config.serverUrl = [urls]
  }

  async function readUiConfigFile() {
    let text: string
    try {
      if (!(await exists(UI_CONFIG_PATH, inResource))) return
      text = await readTextFile(UI_CONFIG_PATH, inResource)
    } catch (e) {
      console.error(`${UI_CONFIG_PATH} cannot be read:`, e)
      return
    }
    const merged = mergeUiConfigFile(text, store.config, store.basePeers)
    if (!merged.ok) {
      console.error(`${UI_CONFIG_PATH}:`, merged.error)
      notify.error(UI_CONFIG_FORMAT_ERROR)
      return
    }
    configJsonSeverUrl.value = merged.configJsonSeverUrl
    store.$patch({ config: merged.config, basePeers: merged.basePeers })
    if (store.createConfigInLanvora) await writeUiConfigFile(configJsonSeverUrl.value)
  }

  async function refreshAutostart() {
    try {
      if (await autostartIsEnabled()) {
        await spawnAutostart(false)
        await spawnAutostart(true)
      }
      store.config.autoStart = await autostartIsEnabled()
    } catch (e) {
      console.error(e)
      try {
        await spawnAutostart(false)
        store.config.autoStart = await autostartIsEnabled()
      } catch (again) {
        console.error(again)
      }
    }
  }

  async function ensureConfigFolder() {
    try {
      if (await exists('lanvora/config', inResource)) return
      store.configStartEnable = false
      store.configPath = ''
      await mkdir('lanvora/config', inResource)
    } catch (e) {
      console.error(e)
    }
  }

  async function autostartServer() {
    if (store.serverConfig.autoStart && cores.coreVersion.value) await connection.autostartServer()
  }

  async function autoConnect() {
    if (!store.config.connectAfterStart || !cores.coreVersion.value) return
    await connection.stopConnection()
    await connection.startConnection()
  }

  async function fitWindow(scale: number) {
    await getCurrentWindow().setSize(new Size(Math.ceil(340 * scale), Math.ceil(305 * scale), 'physical'))
  }

  async function showMainWindowAtStart() {
    const main = getCurrentWindow()
    const matches = await getMatches().catch(() => null)
    // Started by the autostart entry the window waits in the tray, unless no tray could show it.
    if (matches?.args?.['task-auto-start']?.value !== true || !(await tray.canHideToTray())) {
      await main.show()
      await main.setFocus()
    }
    await fitWindow(await main.scaleFactor())
    keep(main.onScaleChanged(({ payload }) => {
      console.log('scaleFactor', payload.scaleFactor)
      fitWindow(payload.scaleFactor).catch(logged)
    }))
  }

  // Closing hides the window into the tray; without a tray icon or a tray host to show it nothing
  // could bring it back, so closing then quits.
  function hideOnClose() {
    const main = getCurrentWindow()
    if (main.label !== 'main') return
    keep(main.onCloseRequested(async (event) => {
      if (quitting) return
      if (await tray.canHideToTray()) {
        event.preventDefault()
        await main.hide()
      } else {
        await quitApp()
      }
    }))
  }

  async function start() {
    await trayReady
    normaliseServerList()
    const steps = [readUiConfigFile, refreshAutostart, () => cores.refreshCoreVersion(false)]
    for (const step of steps) await step().catch(logged)
    connection.listenCorePid()
    connection.listenServerPid()
    connection.listenStartStopServer()
    for (const step of [ensureConfigFolder, autostartServer, autoConnect]) await step().catch(logged)
    if (store.config.enablePreventSleep) sleep.start()
    showMainWindowAtStart().catch(logged)
    hideOnClose()
    // Offline at start is no news: the core manager shows the failure when it is opened.
    cores.fetchCoreReleases({ quiet: true }).catch(logged)
    cores.checkLauncherUpdate().catch(logged)
    await windows.openStorageListenerWindow()
  }

  onScopeDispose(() => {
    removers.forEach(remove => remove())
    sleep.stop().catch(logged)
  })

  return { configJsonSeverUrl, start, quitApp, toggleMainWindow }
}
