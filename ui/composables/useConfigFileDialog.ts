// The configuration-file start: the dialog that lists the core configuration files of
// `lanvora/config/`, and the client list that starts the core from the chosen one. Only a file
// the folder lists is ever handed to the core.
import { reactive } from 'vue'
import { CONFIG_DIR, configFileOptions, isListedConfigPath, type ConfigFileOption } from '~/logic/coreArgs'
import { BaseDirectory, exists, mkdir, readDir } from '~/platform/fs'
import { join, resourceDir } from '~/platform/path'
import { getCurrentWindow } from '~/platform/window'
import { openProgramFolder } from '~/composables/folders'
import { notify } from '~/composables/message'
import { useMainStore } from '~/stores/main'

const inResource = { baseDir: BaseDirectory.Resource }

export function useConfigFileDialog() {
  const store = useMainStore()
  const dialog = reactive({ visible: false, list: [] as ConfigFileOption[] })

  async function readOptions(): Promise<ConfigFileOption[]> {
    return configFileOptions(await readDir(CONFIG_DIR, inResource))
  }

  async function listConfigFiles(): Promise<void> {
    dialog.visible = true
    try {
      if (!(await exists(CONFIG_DIR, inResource))) {
        store.configStartEnable = false
        store.configPath = ''
        await mkdir(CONFIG_DIR, { ...inResource, recursive: true })
      }
      dialog.list = await readOptions()
    } catch (e) {
      console.error(e)
    }
  }

  async function openConfigFolder(): Promise<void> {
    await openProgramFolder(CONFIG_DIR)
  }

  /** "-c" and the chosen file's full path; an empty list (after telling the user) when there is none. */
  async function configStartArgs(): Promise<string[]> {
    if (!store.configPath) {
      notify.warning('配置文件不存在 请选择')
      await listConfigFiles()
      return []
    }
    const listed = await readOptions().then(o => isListedConfigPath(store.configPath, o), () => false)
    if (!listed) {
      const main = getCurrentWindow()
      if (!(await main.isVisible().catch(() => true))) {
        await main.show().catch(() => {})
        await main.setFocus().catch(() => {})
      }
      store.configPath = ''
      notify.error('配置文件不存在 请重新选择')
      await listConfigFiles()
      return []
    }
    return ['-c', await join(await resourceDir(), store.configPath)]
  }

  return { dialog, listConfigFiles, openConfigFolder, configStartArgs }
}
