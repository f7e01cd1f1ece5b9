// Room sharing and saved rooms, for the main window's menus. A share text carries the room's
// connection settings through the clipboard; a saved room is the whole state in a file under
// lanvora/config/.admin/, its two room passwords protected as the stored settings hold them.
import { ElMessageBox } from 'element-plus'
import { reactive } from 'vue'
import { awaitTo, isValidFileName } from '~/logic/helpers'
import { decodeShared, importedRoom, roomShareText, savedRoomContent, savedRoomPatch, ShareDecodeError } from '~/logic/roomShare'
import * as clipboard from '~/platform/clipboard'
import * as fs from '~/platform/fs'
import { BaseDirectory } from '~/platform/path'
import { loadSecretKey, protectSecret, restoreSecret } from '~/platform/secret'
import { useMainStore } from '~/stores/main'
import { confirmBox, confirmDangerBox } from './confirm'
import { openProgramFolder } from './folders'
import { notify } from './message'

export const SAVED_ROOMS_DIR = 'lanvora/config/.admin/'
const CONFIG_DIR = 'lanvora/config/'
// Room names, servers and game paths are this account's own, as the stored settings are.
const SAVED_ROOMS_DIR_MODE = 0o700
const SAVED_ROOM_MODE = 0o600
const base = { baseDir: BaseDirectory.Resource }

export interface SavedRoomEntry {
  name: string
  path: string
}

/** What a switch needs of the main page's connection. */
export interface RoomConnection {
  isStart: () => boolean
  stopConnection: () => Promise<unknown>
}

const NOT_SHARED =
  '{action} 虚拟网IP，主机名，子网代理，为子网代理启用smoltcp堆栈，开机自启，软件启动自动联机，出口节点，不生成Tun网卡，错误日志相关配置'

/** Copies the share text of the room's connection settings and says what it leaves out. */
async function shareRoom(): Promise<void> {
  const store = useMainStore()
  const [err] = await awaitTo((async () => clipboard.writeText(roomShareText(store.config)))())
  if (err) {
    console.error('分享失败:', err)
    notify.error('分享失败')
    return
  }
  await confirmBox(NOT_SHARED, '提示', { action: '不会分享', confirmText: '知道了', showCancel: false })
  notify.success('配置已复制')
}

/**
 * Creates the saved-room folder, readable by this account only, when it is missing; false (logged)
 * when that fails. The parents are made first, since a folder made with them takes no mode.
 */
async function ensureSavedRoomsDir(): Promise<boolean> {
  const [err] = await awaitTo(
    (async () => {
      if (await fs.exists(SAVED_ROOMS_DIR, base)) return
      await fs.mkdir(CONFIG_DIR, { ...base, recursive: true })
      await fs.mkdir(SAVED_ROOMS_DIR, { ...base, mode: SAVED_ROOMS_DIR_MODE }).catch(async (e) => {
        if (!(await fs.exists(SAVED_ROOMS_DIR, base))) throw e // made by another window meanwhile is fine
      })
    })(),
  )
  if (err) console.error(`${SAVED_ROOMS_DIR}:`, err)
  return !err
}

async function askRoomName(): Promise<string | null> {
  const [cancelled, answer] = await awaitTo(
    ElMessageBox.prompt('请输入配置的存储名', '提示', {
      confirmButtonText: '保存',
      cancelButtonText: '取消',
      inputPlaceholder: '请输入2个字以上的存储名',
      inputValidator: (name: string | null) => isValidFileName(name ?? ''),
      inputErrorMessage: '文件名不合法',
      closeOnPressEscape: false,
      closeOnClickModal: false,
    }),
  )
  return cancelled || !answer ? null : answer.value
}

/** Saves the whole state under a name the user gives. */
async function saveRoom(): Promise<void> {
  const store = useMainStore()
  let content: string
  try {
    await loadSecretKey()
    content = savedRoomContent(store.$state, clear => protectSecret(clear))
  } catch (e) {
    console.error('保存失败:', e)
    notify.error('保存失败')
    return
  }
  const name = await askRoomName()
  if (name === null) return
  if (!(await ensureSavedRoomsDir())) return
  const path = SAVED_ROOMS_DIR + name
  const [existsErr, taken] = await awaitTo(fs.exists(path, base))
  if (!existsErr && taken) {
    const [cancelled] = await confirmBox('配置名已存在，是否覆盖?', '提示')
    if (cancelled) return
  }
  // A new file replaces the old one whole, so a file saved before with wider access loses it.
  const [err] = await awaitTo(fs.writeTextFileAtomic(path, content, { ...base, mode: SAVED_ROOM_MODE }))
  if (err) {
    console.error('保存失败:', err)
    notify.error('保存失败')
    return
  }
  notify.success('保存成功')
}

/** Opens the saved-room folder in the file manager. */
function openSavedRoomsFolder(): Promise<void> {
  return openProgramFolder(SAVED_ROOMS_DIR)
}

/** The import and saved-room dialogs of the main page, and what they do. */
export function useRoomShare() {
  const importDialog = reactive({ visible: false, data: '' })
  const savedRoomsDialog = reactive({ visible: false, list: [] as SavedRoomEntry[], fileName: '' })

  function openImportDialog(): void {
    importDialog.data = ''
    importDialog.visible = true
  }

  /**
   * Merges a pasted share text: only the settings a share text carries, each of its own type, so a
   * text from someone else cannot turn on a subnet proxy or an exit node here.
   */
  async function importRoom(): Promise<void> {
    const [cancelled] = await confirmBox('确定导入?', '提示')
    if (cancelled) {
      console.log('导入:', cancelled)
      return
    }
    const store = useMainStore()
    let room
    try {
      room = importedRoom(decodeShared(importDialog.data), store.basePeers)
    } catch (e) {
      // The dialog stays open with the text, so it can be pasted again.
      console.error('导入分享:', e)
      notify.error(`导入失败: ${e instanceof ShareDecodeError ? e.message : '无法读取分享内容'}`)
      return
    }
    store.$patch({ config: room.config, basePeers: room.basePeers })
    notify.success('导入成功')
    importDialog.visible = false
  }

  /** Opens the saved-room dialog and lists the files of the folder, in the order read. */
  async function listSavedRooms(): Promise<void> {
    savedRoomsDialog.visible = true
    if (!(await ensureSavedRoomsDir())) return
    const [err, entries] = await awaitTo(fs.readDir(SAVED_ROOMS_DIR, base))
    if (err || !entries) {
      console.error(`${SAVED_ROOMS_DIR}:`, err)
      return
    }
    savedRoomsDialog.list = entries.filter(e => e.isFile).map(e => ({ name: e.name, path: SAVED_ROOMS_DIR + e.name }))
  }

  /**
   * Loads the chosen saved room into the settings. The file is decoded before anything changes, so
   * a file that cannot be read leaves the room joined and the settings as they were.
   */
  async function switchToSavedRoom(connection: RoomConnection): Promise<void> {
    const path = savedRoomsDialog.fileName
    if (!path) {
      notify.warning('请选择配置')
      return
    }
    const [cancelled] = await confirmBox('会覆盖当前配置,确定切换吗?', '提示')
    if (cancelled) return
    const [readErr, bytes] = await awaitTo(fs.readFile(path, base))
    if (readErr) {
      console.error(`${path}:`, readErr)
      return
    }
    const store = useMainStore()
    try {
      await loadSecretKey()
      const patch = savedRoomPatch(decodeShared(new TextDecoder().decode(bytes)), restoreSecret)
      if (connection.isStart()) {
        notify.warning('停止联机..')
        await connection.stopConnection()
      }
      store.$patch(patch)
    } catch (e) {
      console.error('读取配置失败:', e)
      notify.error('读取配置失败')
      return
    }
    notify.success('切换成功')
    savedRoomsDialog.visible = false
  }

  async function deleteSavedRoom(): Promise<void> {
    const path = savedRoomsDialog.fileName
    if (!path) {
      notify.warning('请选择配置')
      return
    }
    const [cancelled] = await confirmDangerBox('确定{action}选中的配置吗?', '提示', { action: '删除' })
    if (cancelled) return
    const [err] = await awaitTo(fs.remove(path, base))
    if (err) {
      console.error('删除配置失败:', err)
      notify.error('删除配置失败')
      return
    }
    notify.success('删除成功')
    savedRoomsDialog.fileName = ''
    await listSavedRooms()
  }

  return {
    importDialog, savedRoomsDialog,
    openImportDialog, importRoom, listSavedRooms, switchToSavedRoom, deleteSavedRoom,
    shareRoom, saveRoom, openSavedRoomsFolder,
  }
}

export type RoomShare = ReturnType<typeof useRoomShare>
