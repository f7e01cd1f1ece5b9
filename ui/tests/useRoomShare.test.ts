import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useRoomShare, type RoomShare } from '~/composables/useRoomShare'
import { ROOM_SHARE_KEYS, decodeShared, encodeShared } from '~/logic/roomShare'
import { defaultState } from '~/logic/settings'
import { useMainStore } from '~/stores/main'
import { TEST_KEY, fakeBridge, freshPinia, type FakeBridge } from './mountPage'
import { setSecretKey } from '~/platform/secret'

const ui = vi.hoisted(() => ({
  confirmBox: vi.fn(),
  confirmDangerBox: vi.fn(),
  prompt: vi.fn(),
  notify: { success: vi.fn(), warning: vi.fn(), error: vi.fn(), info: vi.fn() },
}))
vi.mock('~/composables/confirm', () => ({ confirmBox: ui.confirmBox, confirmDangerBox: ui.confirmDangerBox }))
vi.mock('~/composables/message', () => ({ notify: ui.notify }))
vi.mock('element-plus', async original => ({
  ...(await original<typeof import('element-plus')>()),
  ElMessageBox: { prompt: ui.prompt },
}))

const DIR = 'lanvora/config/.admin/'
const CONFIRM = [null, 'confirm']
const CANCEL = ['cancel', undefined]

let ipc: FakeBridge
let importDialog: RoomShare['importDialog']
let savedRoomsDialog: RoomShare['savedRoomsDialog']
let rooms: RoomShare
const importRoom = () => rooms.importRoom()
const listSavedRooms = () => rooms.listSavedRooms()
const saveRoom = () => rooms.saveRoom()
const shareRoom = () => rooms.shareRoom()
const deleteSavedRoom = () => rooms.deleteSavedRoom()
const openSavedRoomsFolder = () => rooms.openSavedRoomsFolder()
const switchToSavedRoom = (connection: Parameters<RoomShare['switchToSavedRoom']>[0]) => rooms.switchToSavedRoom(connection)
/** The program folder: path to text; folders as keys ending in "/". */
let files: Map<string, string>
let clipboard: string

function start(answers: Record<string, unknown> = {}) {
  files = new Map()
  clipboard = ''
  ipc = fakeBridge({
    'clipboard:write_text': ({ text }: { text: string }) => void (clipboard = text),
    'fs:exists': ({ path }: { path: string }) => files.has(path),
    'fs:mkdir': ({ path }: { path: string }) => void files.set(path, ''),
    'fs:write_text_file': ({ path, contents }: { path: string; contents: string }) => void files.set(path, contents),
    'fs:rename': ({ oldPath, newPath }: { oldPath: string; newPath: string }) => {
      files.set(newPath, files.get(oldPath)!)
      files.delete(oldPath)
    },
    'fs:read_file': ({ path }: { path: string }) =>
      files.has(path) ? Array.from(new TextEncoder().encode(files.get(path))) : new Error(`no file ${path}`),
    'fs:read_dir': ({ path }: { path: string }) =>
      [...files.keys()]
        .filter(p => p.startsWith(path) && p !== path && !p.slice(path.length, -1).includes('/'))
        .map(p => ({ name: p.slice(path.length).replace(/\/$/, ''), isFile: !p.endsWith('/'), isDirectory: p.endsWith('/'), isSymlink: false })),
    'fs:remove': ({ path }: { path: string }) => (files.delete(path) ? null : new Error('gone')),
    'path:resolve_directory': '/opt/app',
    'path:join': ({ paths }: { paths: string[] }) => paths.join('/'),
    'shell:execute': { code: 0, signal: null, stdout: '', stderr: '' },
    ...answers,
  })
  setSecretKey(TEST_KEY)
  window.localStorage.clear()
  freshPinia()
  rooms = useRoomShare()
  ;({ importDialog, savedRoomsDialog } = rooms)
  return useMainStore()
}

beforeEach(() => {
  Object.values(ui.notify).forEach(f => f.mockReset())
  ui.confirmBox.mockReset().mockResolvedValue(CONFIRM)
  ui.confirmDangerBox.mockReset().mockResolvedValue(CONFIRM)
  ui.prompt.mockReset()
})
afterEach(() => {
  setSecretKey(null)
  delete window.__ipc
})

describe('shareRoom', () => {
  it('copies the shared settings and says what is left out', async () => {
    const store = start()
    store.config.networkName = '房间'
    store.config.ipv4 = '10.0.0.7'
    await shareRoom()
    const shared = decodeShared(clipboard) as { config: Record<string, unknown> }
    expect(Object.keys(shared.config)).toEqual([...ROOM_SHARE_KEYS])
    expect(shared.config.networkName).toBe('房间')
    expect(ui.confirmBox).toHaveBeenCalledWith(expect.stringMatching(/^\{action\} 虚拟网IP，主机名，子网代理/), '提示', {
      action: '不会分享', confirmText: '知道了', showCancel: false,
    })
    expect(ui.notify.success).toHaveBeenCalledWith('配置已复制')
  })

  it('reports a failed copy', async () => {
    start({ 'clipboard:write_text': new Error('no clipboard') })
    await shareRoom()
    expect(ui.notify.error).toHaveBeenCalledWith('分享失败')
    expect(ui.confirmBox).not.toHaveBeenCalled()
  })
})

describe('importRoom', () => {
  it('takes the shared settings of a pasted text, servers first among the offered ones', async () => {
    const store = start()
    const text = encodeShared({ config: { networkName: '朋友', serverUrl: 'a:1,b:2', ipv4: '10.9.9.9', enablExitNode: true, proxyNetworks: '0.0.0.0/0', x: 1 } })
    Object.assign(importDialog, { visible: true, data: text.replace(/(.{16})/g, '$1\n') })
    await importRoom()
    expect(store.config.networkName).toBe('朋友')
    expect(store.config.serverUrl).toEqual(['a:1', 'b:2'])
    expect(store.basePeers).toEqual(['a:1', 'b:2', ...defaultState().basePeers])
    expect([store.config.ipv4, store.config.enablExitNode, store.config.proxyNetworks]).toEqual(['', false, ''])
    expect('x' in store.config).toBe(false)
    expect(ui.notify.success).toHaveBeenCalledWith('导入成功')
    expect(importDialog.visible).toBe(false)
  })

  it.each([
    ['not confirmed', encodeShared({ config: { networkName: 'n' } }), CANCEL, null],
    ['not Base64', '这不是分享文本', CONFIRM, '导入失败: 不是Base64编码的文本'],
    ['without config', encodeShared({ other: 1 }), CONFIRM, '导入失败: 没有联机配置(config)'],
    ['empty', '', CONFIRM, '导入失败: 内容为空'],
  ])('changes nothing when %s, and says why', async (_, data, answer, message) => {
    const store = start()
    ui.confirmBox.mockResolvedValueOnce(answer)
    Object.assign(importDialog, { visible: true, data })
    const before = JSON.stringify(store.$state)
    await importRoom()
    expect(JSON.stringify(store.$state)).toBe(before)
    expect(importDialog.visible).toBe(true)
    expect(ui.notify.success).not.toHaveBeenCalled()
    if (message) expect(ui.notify.error).toHaveBeenCalledWith(message)
    else expect(ui.notify.error).not.toHaveBeenCalled()
  })

  it('keeps the selected servers when the text holds a server list of another type', async () => {
    const store = start()
    store.config.serverUrl = ['mine:1']
    Object.assign(importDialog, { visible: true, data: encodeShared({ config: { serverUrl: { a: 1 }, networkName: 'n' } }) })
    await importRoom()
    expect([store.config.serverUrl, store.config.networkName]).toEqual([['mine:1'], 'n'])
  })
})

describe('saved rooms', () => {
  const connection = (isStart = false) => ({ isStart: () => isStart, stopConnection: vi.fn(async () => {}) })

  async function saveAs(name: string) {
    ui.prompt.mockResolvedValueOnce({ value: name, action: 'confirm' })
    await saveRoom()
  }

  it('saves the whole state without a clear password and switches back to it', async () => {
    const store = start()
    store.config.networkName = 'A'
    store.config.networkPassword = 'pw-A-secret'
    store.serverConfig.privateNetworkPassword = 'pw-S-secret'
    store.gameList = [{ id: '1', name: 'g', exePath: '/g', showImg: '' }]
    await saveAs('房间A')
    expect(ui.notify.success).toHaveBeenCalledWith('保存成功')
    const content = files.get(`${DIR}房间A`)!
    expect(content).toMatch(/^[A-Za-z0-9+/]+=*$/)
    expect(JSON.stringify(decodeShared(content))).not.toContain('pw-')

    store.$patch({ config: { networkName: 'B', networkPassword: '' }, gameList: [] })
    await listSavedRooms()
    expect(savedRoomsDialog.list).toEqual([{ name: '房间A', path: `${DIR}房间A` }])
    savedRoomsDialog.fileName = `${DIR}房间A`
    await switchToSavedRoom(connection())
    expect([store.config.networkName, store.config.networkPassword, store.serverConfig.privateNetworkPassword])
      .toEqual(['A', 'pw-A-secret', 'pw-S-secret'])
    expect(store.gameList).toHaveLength(1)
    expect(ui.notify.success).toHaveBeenCalledWith('切换成功')
    expect(savedRoomsDialog.visible).toBe(false)
  })

  it('refuses names that are no file names at the prompt', async () => {
    start()
    ui.prompt.mockResolvedValueOnce({ value: 'ok', action: 'confirm' })
    await saveRoom()
    const { inputValidator, inputErrorMessage, closeOnPressEscape, closeOnClickModal } = ui.prompt.mock.calls[0][2]
    expect([inputErrorMessage, closeOnPressEscape, closeOnClickModal]).toEqual(['文件名不合法', false, false])
    expect(['a', 'CON', 'ab.', 'ab ', 'a:b', '.ab', 'ab', null].map(inputValidator)).toEqual([false, false, false, false, false, true, true, false])
  })

  it('keeps an existing file unless overwriting is confirmed', async () => {
    start()
    files.set(DIR, '')
    files.set(`${DIR}old`, 'OLD')
    ui.confirmBox.mockResolvedValueOnce(CANCEL)
    await saveAs('old')
    expect(ui.confirmBox).toHaveBeenCalledWith('配置名已存在，是否覆盖?', '提示')
    expect(files.get(`${DIR}old`)).toBe('OLD')
    await saveAs('old')
    expect(files.get(`${DIR}old`)).not.toBe('OLD')
  })

  it('saves nothing when the prompt is cancelled or the folder cannot be made', async () => {
    start({ 'fs:mkdir': new Error('read-only') })
    ui.prompt.mockRejectedValueOnce('cancel')
    await saveRoom()
    await saveAs('room')
    expect([...files.keys()]).toEqual([])
    expect(ui.notify.success).not.toHaveBeenCalled()
  })

  it('lists files only, making the folder when missing', async () => {
    start()
    await listSavedRooms()
    expect(files.has(DIR)).toBe(true)
    files.set(`${DIR}b`, 'x')
    files.set(`${DIR}sub/`, '')
    files.set(`${DIR}a`, 'x')
    await listSavedRooms()
    expect(savedRoomsDialog.list.map(r => r.name)).toEqual(['b', 'a'])
    expect(savedRoomsDialog.visible).toBe(true)
  })

  it('stops a joined room before switching', async () => {
    const store = start()
    files.set(`${DIR}r`, encodeShared({ config: { networkName: 'R' } }))
    savedRoomsDialog.fileName = `${DIR}r`
    const conn = connection(true)
    conn.stopConnection.mockImplementation(async () => {
      expect(store.config.networkName).toBe('')
    })
    await switchToSavedRoom(conn)
    expect(ui.notify.warning).toHaveBeenCalledWith('停止联机..')
    expect(conn.stopConnection).toHaveBeenCalledOnce()
    expect(store.config.networkName).toBe('R')
  })

  it('takes a password held in clear unchanged', async () => {
    const store = start()
    files.set(`${DIR}r`, encodeShared({ config: { networkPassword: 'plain' } }))
    savedRoomsDialog.fileName = `${DIR}r`
    await switchToSavedRoom(connection())
    expect(store.config.networkPassword).toBe('plain')
  })

  it('reports a file that does not decode, leaving the room joined and the settings unchanged', async () => {
    const store = start()
    files.set(`${DIR}bad`, 'not base64 at all!')
    savedRoomsDialog.fileName = `${DIR}bad`
    const conn = connection(true)
    const before = JSON.stringify(store.$state)
    await switchToSavedRoom(conn)
    expect(ui.notify.error).toHaveBeenCalledWith('读取配置失败')
    expect(conn.stopConnection).not.toHaveBeenCalled()
    expect(JSON.stringify(store.$state)).toBe(before)
  })

  it.each([
    ['switching', () => switchToSavedRoom(connection())],
    ['deleting', () => deleteSavedRoom()],
  ])('asks for a choice before %s', async (_, act) => {
    start()
    await act()
    expect(ui.notify.warning).toHaveBeenCalledWith('请选择配置')
    expect(ui.confirmBox).not.toHaveBeenCalled()
    expect(ui.confirmDangerBox).not.toHaveBeenCalled()
  })

  it('deletes the chosen file after the danger question and lists again', async () => {
    start()
    files.set(DIR, '')
    files.set(`${DIR}r`, 'x')
    savedRoomsDialog.fileName = `${DIR}r`
    await deleteSavedRoom()
    expect(ui.confirmDangerBox).toHaveBeenCalledWith('确定{action}选中的配置吗?', '提示', { action: '删除' })
    expect(files.has(`${DIR}r`)).toBe(false)
    expect(ui.notify.success).toHaveBeenCalledWith('删除成功')
    expect([savedRoomsDialog.fileName, savedRoomsDialog.list]).toEqual(['', []])
  })

  it('reports a file that cannot be removed', async () => {
    start()
    savedRoomsDialog.fileName = `${DIR}gone`
    await deleteSavedRoom()
    expect(ui.notify.error).toHaveBeenCalledWith('删除配置失败')
  })

  it('opens the folder in the file manager', async () => {
    start()
    await openSavedRoomsFolder()
    expect(ipc.argsOf('shell:execute')).toEqual([{ program: 'explorer', args: [`/opt/app/${DIR}`] }])
  })

  it.each([
    ['no program to show folders', { code: 3, signal: null, stdout: '', stderr: 'xdg-open: no method available for opening\n/usr/bin/xdg-open: line 882: x-www-browser: command not found\n' }, `无法打开目录 /opt/app/${DIR}: 没有可以打开它的程序`],
    ['the folder is missing', { code: 2, signal: null, stdout: '', stderr: 'xdg-open: file does not exist\n' }, `无法打开目录 /opt/app/${DIR}: 目录不存在`],
    ['the file manager fails', { code: 4, signal: null, stdout: '', stderr: '' }, `无法打开目录 /opt/app/${DIR}: 打开它的程序出错`],
    ['the opener is killed', { code: null, signal: 9, stdout: '', stderr: '' }, `无法打开目录 /opt/app/${DIR}: 打开程序被信号 9 结束`],
    ['no opener installed', new Error('No such file or directory (os error 2)'), `无法打开目录 /opt/app/${DIR}: 系统中没有打开程序 xdg-open`],
  ])('says in the window when the folder cannot be shown: %s', async (_, answer, text) => {
    start({ 'shell:execute': answer })
    await openSavedRoomsFolder()
    expect(ui.notify.error.mock.calls).toEqual([[text]])
  })
})
