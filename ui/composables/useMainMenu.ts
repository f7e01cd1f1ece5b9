// The commands of the main window's two drop-down menus. Sharing and saved rooms are the room
// sharing module's.
import type { useConfigFileDialog } from '~/composables/useConfigFileDialog'
import type { useConnection } from '~/composables/useConnection'
import type { useMainWindows } from '~/composables/useMainWindows'
import type { RoomShare } from '~/composables/useRoomShare'

export type MenuCommand =
  | 'toml' | 'share_config' | 'import_config' | 'create_server' | 'cidr' | 'config_admin'
  | 'save_config_admin' | 'game_start_config' | 'reconnect'

export interface MenuParts {
  connection: Pick<ReturnType<typeof useConnection>, 'reconnectConnection'>
  configFiles: Pick<ReturnType<typeof useConfigFileDialog>, 'listConfigFiles'>
  windows: Pick<ReturnType<typeof useMainWindows>, 'openServerWindow' | 'openCidrWindow' | 'openGameListWindow'>
  rooms: Pick<RoomShare, 'shareRoom' | 'openImportDialog' | 'listSavedRooms' | 'saveRoom'>
}

export function useMainMenu({ connection, configFiles, windows, rooms }: MenuParts) {
  const actions: Record<MenuCommand, () => Promise<unknown>> = {
    toml: configFiles.listConfigFiles,
    share_config: rooms.shareRoom,
    import_config: async () => rooms.openImportDialog(),
    create_server: windows.openServerWindow,
    cidr: windows.openCidrWindow,
    config_admin: rooms.listSavedRooms,
    save_config_admin: rooms.saveRoom,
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
