// The commands of the main window's two drop-down menus. Sharing and saved rooms are the room
// sharing module's; it is looked up when a command needs it.
import type { useConfigFileDialog } from '~/composables/useConfigFileDialog'
import type { useConnection } from '~/composables/useConnection'
import type { useMainWindows } from '~/composables/useMainWindows'

export type MenuCommand =
  | 'toml' | 'share_config' | 'import_config' | 'create_server' | 'cidr' | 'config_admin'
  | 'save_config_admin' | 'game_start_config' | 'reconnect'

// Resolved at build time: an empty table while the module does not exist.
const roomShareModule = import.meta.glob<Record<string, unknown>>('./useRoomShare.ts')

async function runRoomShare(name: string): Promise<void> {
  const load = Object.values(roomShareModule)[0]
  const mod = load ? await load() : undefined
  const fn = mod?.[name]
  if (typeof fn !== 'function') throw new Error(`room sharing has no ${name}`)
  await fn()
}

export interface MenuParts {
  connection: Pick<ReturnType<typeof useConnection>, 'reconnectConnection'>
  configFiles: Pick<ReturnType<typeof useConfigFileDialog>, 'listConfigFiles'>
  windows: Pick<ReturnType<typeof useMainWindows>, 'openServerWindow' | 'openCidrWindow' | 'openGameListWindow'>
}

export function useMainMenu({ connection, configFiles, windows }: MenuParts) {
  const actions: Record<MenuCommand, () => Promise<unknown>> = {
    toml: configFiles.listConfigFiles,
    share_config: () => runRoomShare('shareRoom'),
    import_config: () => runRoomShare('importRoom'),
    create_server: windows.openServerWindow,
    cidr: windows.openCidrWindow,
    config_admin: () => runRoomShare('listSavedRooms'),
    save_config_admin: () => runRoomShare('saveRoom'),
    game_start_config: windows.openGameListWindow,
    reconnect: connection.reconnectConnection,
  }

  async function handleMenuCommand(command: string) {
    const action = actions[command as MenuCommand]
    if (!action) return
    try {
      await action()
    } catch (e) {
      console.error(e)
    }
  }

  return { handleMenuCommand }
}
