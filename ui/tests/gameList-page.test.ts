import { flushPromises } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { confirmDangerBox } from '~/composables/confirm'
import { DEFAULT_COVER } from '~/logic/gameList'
import type { GameEntry } from '~/logic/settings'
import { NativeEvent } from '~/platform/event'
import GameListPage from '~/pages/gameList.vue'
import { notices } from './notices'
import { cleanupPage, mountPage, type AnswerTable } from './mountPage'

// Mounting the first page of a file loads Element Plus, which takes long on a busy machine.
vi.setConfig({ testTimeout: 30000 })

vi.mock('~/composables/storeSync', () => ({ listenStoreChanges: vi.fn() }))
vi.mock('~/composables/confirm', () => ({ confirmDangerBox: vi.fn() }))

const PROG = '/prog'
const COVERS = '/prog/lanvora/gameList/'
const game = (id: string, over: Partial<GameEntry> = {}): GameEntry => ({ id, name: `game ${id}`, exePath: `/games/${id}`, showImg: DEFAULT_COVER, ...over })

function answers(over: AnswerTable = {}): AnswerTable {
  return {
    'path:resolve_directory': PROG,
    'path:join': ({ paths }: { paths: string[] }) => paths.join('/').replace(/\/+/g, '/'),
    // Every path is there, and none is a folder ("<path>/." resolves only for one).
    'fs:exists': ({ path }: { path: string }) => !path.endsWith('/.'),
    'fs:mkdir': null,
    'fs:copy_file': null,
    'fs:remove': null,
    'fs:read_dir': [],
    'shell:open': null,
    'shell:execute': { code: 0, signal: null, stdout: '', stderr: '' },
    ...over,
  }
}

async function mountWith(list: GameEntry[], over: AnswerTable = {}) {
  return mountPage(GameListPage, { label: 'gameList', answers: answers(over), state: { gameList: list } })
}

const button = (w: Awaited<ReturnType<typeof mountWith>>['wrapper'], text: string) => w.findAll('button').find(b => b.text() === text)!

afterEach(() => {
  cleanupPage()
  vi.restoreAllMocks()
})

describe('game list window', () => {
  it('adds games through the dialog with ids of their own, never an incomplete one', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1700000000000)
    const { wrapper, store } = await mountWith([])
    await button(wrapper, '新增游戏').trigger('click')
    await flushPromises()
    await button(wrapper, '保存').trigger('click')
    await flushPromises()
    expect(store.gameList).toEqual([])

    for (const name of ['A', 'B']) {
      await button(wrapper, '新增游戏').trigger('click')
      await flushPromises()
      const [nameField, pathField] = wrapper.findAll('.el-dialog input')
      await nameField.setValue(name)
      await pathField.setValue(`/games/${name}`)
      await button(wrapper, '保存').trigger('click')
      await flushPromises()
    }
    expect(store.gameList).toEqual([
      { id: '17000000000001', name: 'A', exePath: '/games/A', showImg: DEFAULT_COVER },
      { id: '17000000000002', name: 'B', exePath: '/games/B', showImg: DEFAULT_COVER },
    ])
    expect(notices()).toContain('保存成功')
  })

  it.each([
    ['a path of blanks', 'Game', '   ', []],
    ['a name of blanks', '   ', '/games/a', []],
    ['a folder', 'Game', '/games/', ['执行文件不能是文件夹，请选择游戏的程序文件']],
  ])('refuses %s and stores nothing', async (_, name, exePath, shown) => {
    const { wrapper, store } = await mountWith([], { 'fs:exists': ({ path }: { path: string }) => path === '/games/.' })
    await button(wrapper, '新增游戏').trigger('click')
    await flushPromises()
    const [nameField, pathField] = wrapper.findAll('.el-dialog input')
    await nameField.setValue(name)
    await pathField.setValue(exePath)
    await button(wrapper, '保存').trigger('click')
    await flushPromises()
    expect(store.gameList).toEqual([])
    expect(notices()).toEqual(shown)
  })

  it.each([
    ['a file that is no picture by its name', '/pics/notes.txt', true],
    ['a file that does not load as a picture', '/pics/fake.png', false],
  ])('refuses %s as a cover, copying nothing', async (_, picked, decodes) => {
    vi.spyOn(HTMLImageElement.prototype, 'decode').mockImplementation(() => (decodes ? Promise.resolve() : Promise.reject(new Error('EncodingError'))))
    const { wrapper, ipc } = await mountWith([], { 'dialog:open': picked })
    await button(wrapper, '新增游戏').trigger('click')
    await flushPromises()
    await wrapper.find('.dialog-cover img').trigger('click')
    await flushPromises()
    expect(notices()).toEqual(['所选文件不是图片，封面只能用png、jpg或jpeg图片'])
    expect(ipc.argsOf('fs:copy_file')).toEqual([])
    expect(wrapper.find('.dialog-cover-remove').exists()).toBe(false)
  })

  it.each([
    ['missing', false, ['执行文件不存在'], []],
    ['present', true, ['正在启动游戏，请稍后...'], ['/mnt/other/game.x86_64']],
  ])('starts a game whose program is %s', async (_, there, shown, opened) => {
    const { wrapper, ipc } = await mountWith([game('1', { exePath: '/mnt/other/game.x86_64' })], { 'fs:exists': there })
    await button(wrapper, '启动游戏').trigger('click')
    await flushPromises()
    expect(notices()).toEqual(shown)
    expect(ipc.argsOf('shell:open').map(a => a.path)).toEqual(opened)
  })

  it('adds dropped launchers: a desktop entry, a program and an internet shortcut', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(5)
    const files: Record<string, string> = { "/d/It's $x (1).desktop": '[Desktop Entry]\nExec="/opt/it\'s \\$x (1)/run" %U\n' }
    const { ipc, store } = await mountWith([game('1')], { 'fs:read_text_file': ({ path }: { path: string }) => files[path] })
    ipc.emit(NativeEvent.DragDrop, { paths: ['/d/Site.url', "/d/It's $x (1).desktop", '/opt/game/game.x86_64'], position: { x: 1, y: 1 } })
    await flushPromises()
    expect(store.gameList.map(g => [g.id, g.name, g.exePath])).toEqual([
      ['1', 'game 1', '/games/1'],
      ['5-0', "It's $x (1)", "/opt/it's $x (1)/run"],
      ['5-1', 'game', '/opt/game/game.x86_64'],
      ['5-0-url', 'Site', '/d/Site.url'],
    ])
    expect(ipc.names()).not.toContain('shell:execute')
  })

  it('finds a bare program name of a desktop entry on the launcher\'s search path; an entry whose program is not found adds nothing and says so', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(7)
    const files: Record<string, string> = {
      '/usr/share/applications/xterm.desktop': '[Desktop Entry]\nName=XTerm\nExec=xterm\n',
      '/usr/share/applications/gone.desktop': '[Desktop Entry]\nExec=gone-game %f\n',
    }
    const { ipc, store } = await mountWith([], {
      'fs:read_text_file': ({ path }: { path: string }) => files[path],
      find_program_on_path: ({ name }: { name: string }) => (name === 'xterm' ? '/usr/bin/xterm' : null),
    })
    // Dropped on the main window: the game list hears it all the same.
    ipc.emit(NativeEvent.DragDrop, { paths: Object.keys(files), position: { x: 1, y: 1 }, label: 'main' })
    await flushPromises()
    expect(ipc.argsOf('find_program_on_path')).toEqual([{ name: 'xterm' }, { name: 'gone-game' }])
    expect(store.gameList.map(g => [g.id, g.name, g.exePath])).toEqual([['7-0', 'xterm', '/usr/bin/xterm']])
    expect(notices()).toEqual(['未添加 gone.desktop: 找不到它启动的程序 gone-game'])
  })

  it('moves absolute covers into the cover folder when it opens', async () => {
    const old = { ...game('1'), showImg: 'C:\\Users\\u\\cover.png', coverImg: 'C:\\Users\\u\\cover.png' }
    const { store } = await mountWith([old as GameEntry])
    expect(store.gameList).toEqual([{ ...game('1'), showImg: 'cover.png' }])
    const src = document.querySelector<HTMLImageElement>('.game-cover')!.getAttribute('src')!
    expect(decodeURIComponent(src)).toMatch(new RegExp(`^lanvora-asset://localhost/${COVERS}cover\\.png\\?\\d+$`))
  })

  // fs:exists of the cover folder and of the cover files (absolute paths).
  const coverFiles = (folder: boolean, files: string[]) => ({
    'fs:exists': ({ path }: { path: string }) => (path === 'lanvora/gameList/' ? folder : files.includes(path)),
  })

  it.each([
    ['its file is gone', coverFiles(true, [`${COVERS}2.png`, `${COVERS}3.png`]), [DEFAULT_COVER, '2.png', '3.png']],
    ['its file is there but was refused', coverFiles(true, [`${COVERS}1.png`]), ['1.png', '2.png', '3.png']],
    ['the cover folder is missing', coverFiles(false, []), ['1.png', '2.png', '3.png']],
    ['the cover folder cannot be tested', { 'fs:exists': new Error('forbidden path') }, ['1.png', '2.png', '3.png']],
  ])('a cover among the games a search shows fails to load: stored as the default only when %s', async (_, over, stored) => {
    const { wrapper, store } = await mountWith([game('1', { name: 'Minecraft', showImg: '1.png' }), game('2', { name: 'Craft', showImg: '2.png' }), game('3', { name: 'Other', showImg: '3.png' })], over)
    await wrapper.find('input').setValue('craft')
    await flushPromises()
    const covers = wrapper.findAll('.game-cover')
    expect(covers).toHaveLength(1)
    await covers[0].trigger('error')
    await flushPromises()
    expect(store.gameList.map(g => g.showImg)).toEqual(stored)
    // Either way the card shows the default cover now.
    expect(wrapper.find('.game-cover').attributes('src')).toBe(DEFAULT_COVER)
  })

  it('builds no cover address before the cover folder is known, and keeps the stored cover', async () => {
    let answerFolder!: (dir: string) => void
    const folder = new Promise<string>(resolve => (answerFolder = resolve))
    const { wrapper, store, ipc } = await mountWith([game('1', { showImg: '1.png' })], { 'path:resolve_directory': () => folder })
    const cover = () => wrapper.find('.game-cover')
    expect(cover().attributes('src')).toBeUndefined()
    // Even an error then (nothing was loaded) leaves the stored cover alone.
    await cover().trigger('error')
    await flushPromises()
    expect(ipc.names()).not.toContain('fs:exists')
    answerFolder(PROG)
    await flushPromises()
    expect(decodeURIComponent(cover().attributes('src')!)).toMatch(new RegExp(`^lanvora-asset://localhost/${COVERS}1\\.png\\?\\d+$`))
    expect(store.gameList[0].showImg).toBe('1.png')
  })

  it('copies a chosen cover under the id and its extension as written, and removes every cover of the id', async () => {
    vi.spyOn(Date, 'now').mockReturnValue(1700)
    const { wrapper, ipc } = await mountWith([], {
      'dialog:open': '/pics/Big.JPG',
      'fs:read_dir': [{ name: '17001.png' }, { name: '17001.JPG' }, { name: '170011.png' }, { name: 'x.png' }],
    })
    await button(wrapper, '新增游戏').trigger('click')
    await flushPromises()
    await wrapper.find('.dialog-cover img').trigger('click')
    await flushPromises()
    expect(ipc.argsOf('fs:copy_file')).toEqual([{ fromPath: '/pics/Big.JPG', toPath: `${COVERS}17001.JPG` }])
    await wrapper.find('.dialog-cover-remove').trigger('click')
    await flushPromises()
    expect(ipc.argsOf('fs:remove').map(a => a.path)).toEqual(['lanvora/gameList/17001.png', 'lanvora/gameList/17001.JPG'])
    expect(wrapper.find('.dialog-cover-remove').exists()).toBe(false)
  })

  it.each([
    ['confirmed', [null, 'confirm'], ['2']],
    ['cancelled', ['cancel', undefined], ['1', '2']],
  ])('deletes a game when %s', async (_, reply, left) => {
    vi.mocked(confirmDangerBox).mockResolvedValue(reply as [unknown, unknown])
    const { wrapper, store } = await mountWith([game('1'), game('2')])
    await wrapper.find('button[title="删除"]').trigger('click')
    await flushPromises()
    expect(confirmDangerBox).toHaveBeenCalledWith('确定要删除吗？', '提示', expect.objectContaining({ confirmText: '确定', cancelText: '取消' }))
    expect(store.gameList.map(g => g.id)).toEqual(left)
  })

  it('opens the cover folder in the file manager', async () => {
    const { wrapper, ipc } = await mountWith([], { 'fs:exists': false })
    await button(wrapper, '封面目录').trigger('click')
    await flushPromises()
    expect(ipc.argsOf('fs:mkdir')[0]).toMatchObject({ path: 'lanvora/gameList/', baseDir: 'resource' })
    expect(ipc.argsOf('shell:execute')).toEqual([{ program: 'explorer', args: [COVERS] }])
  })
})
