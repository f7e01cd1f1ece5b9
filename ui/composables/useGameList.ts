// The local game list: search, the new/edit dialog, deleting, starting a game, the cover folder
// and the launchers dropped on the window.
import { storeToRefs } from 'pinia'
import { computed, nextTick, onMounted, onScopeDispose, ref } from 'vue'
import { resolveDroppedFiles, unfoundProgramMessage } from '~/logic/desktopEntry'
import {
  COVER_EXTENSIONS,
  DEFAULT_COVER,
  dropEntries,
  emptyGameForm,
  GAME_FORM_MESSAGES,
  gameFormRules,
  isCompleteGame,
  isCoverImageName,
  makeDialogIds,
  shownGames,
  splitDrop,
  upgradeCoverPaths,
  withDefaultCover,
  withEntry,
  withoutEntry,
} from '~/logic/gameList'
import { awaitTo } from '~/logic/helpers'
import { platformOf } from '~/logic/platformKind'
import type { GameEntry } from '~/logic/settings'
import { confirmDangerBox } from '~/composables/confirm'
import { openFolder } from '~/composables/folders'
import { notify } from '~/composables/message'
import { listenStoreChanges } from '~/composables/storeSync'
import { heldRemover, type Remover } from '~/composables/subscription'
import { useGameCovers } from '~/composables/useGameCovers'
import * as dialog from '~/platform/dialog'
import { listen, NativeEvent } from '~/platform/event'
import { BaseDirectory, exists, isFolder, readTextFile } from '~/platform/fs'
import { findProgramOnPath } from '~/platform/programs'
import { open } from '~/platform/shell'
import { useMainStore } from '~/stores/main'

// Windows games are ".exe" files; programs here have no extension, so any file may be chosen.
const programFilter = () =>
  platformOf(navigator.userAgent) === 'windows' ? { name: 'exe', extensions: ['exe'] } : { name: '程序', extensions: ['*'] }

export function useGameList() {
  const store = useMainStore()
  listenStoreChanges()
  const { gameList } = storeToRefs(store)
  const covers = useGameCovers()
  const nextId = makeDialogIds()

  const search = ref('')
  const dialogVisible = ref(false)
  const editing = ref(false)
  const form = ref<GameEntry>(emptyGameForm())
  const games = computed(() => shownGames(gameList.value, search.value))
  const setList = (list: GameEntry[]) => store.$patch({ gameList: list })
  const namesFolder = async (path: string) => (await awaitTo(isFolder(path, { baseDir: BaseDirectory.Resource })))[1] === true
  const formRules = gameFormRules(namesFolder)

  async function newGame() {
    editing.value = false
    form.value = emptyGameForm()
    await nextTick()
    dialogVisible.value = true
  }

  function editGame(game: GameEntry) {
    editing.value = true
    form.value = { ...game }
    dialogVisible.value = true
  }

  async function browseProgram() {
    const [, picked] = await awaitTo(dialog.open({ filters: [programFilter()] }))
    if (typeof picked === 'string') form.value.exePath = picked
    else notify.error('获取文件路径失败')
  }

  async function pickCover() {
    const [, picked] = await awaitTo(dialog.open({ filters: [{ name: '图片', extensions: COVER_EXTENSIONS }] }))
    if (typeof picked !== 'string') {
      notify.error('获取文件路径失败')
      return
    }
    // The chooser's filter can be bypassed by typing a name: only what loads as an image is taken.
    if (!isCoverImageName(picked) || !(await covers.loadsAsImage(picked))) {
      notify.error(GAME_FORM_MESSAGES.notImage)
      return
    }
    if (form.value.id === '') form.value.id = nextId()
    const [, name] = await awaitTo(covers.copyCover(form.value.id, picked))
    if (name) form.value.showImg = name
  }

  async function removeCover() {
    await covers.removeCovers(form.value.id)
    form.value.showImg = DEFAULT_COVER
  }

  /** Saves the dialog's entry (its rules already passed; what they refuse is refused here again). */
  async function save() {
    if (!isCompleteGame(form.value)) return
    if (await namesFolder(form.value.exePath)) {
      notify.error(GAME_FORM_MESSAGES.folder)
      return
    }
    if (form.value.id === '') form.value.id = nextId()
    setList(withEntry(gameList.value, form.value))
    notify.success('保存成功')
    dialogVisible.value = false
  }

  async function deleteGame(game: GameEntry) {
    const [cancelled] = await confirmDangerBox('确定要删除吗？', '提示', { confirmText: '确定', cancelText: '取消' })
    if (cancelled) return
    await covers.removeCovers(game.id)
    setList(withoutEntry(gameList.value, game.id))
  }

  async function startGame(game: GameEntry) {
    const [err, there] = await awaitTo(exists(game.exePath, { baseDir: BaseDirectory.Resource }))
    if (err || !there) {
      notify.error('执行文件不存在')
      return
    }
    notify.info('正在启动游戏，请稍后...')
    open(game.exePath).catch(e => console.error('启动游戏失败:', e))
  }

  async function openCoverFolder() {
    await covers.ensureFolder()
    const dir = covers.coverDir.value
    if (dir) void openFolder(dir)
  }

  /** A card's cover failed to load: the default is stored only when its file is gone. */
  async function onCoverError(game: GameEntry) {
    const failed = game.showImg
    if (!(await covers.coverIsGone(failed))) return
    // The entry may have got another cover meanwhile; that one stays.
    if (gameList.value.some(g => g.id === game.id && g.showImg === failed)) setList(withDefaultCover(gameList.value, game.id))
  }

  async function onDrop(paths: string[]) {
    const t = Date.now()
    const { urls, others } = splitDrop(paths)
    const [err, read] = await awaitTo(resolveDroppedFiles(others, p => readTextFile(p), findProgramOnPath))
    if (err || !read) {
      console.error('拖放的文件读取失败:', err)
      notify.error(`拖放的文件读取失败: ${String(err)}`)
      return
    }
    for (const [entry, program] of read.unfound) notify.error(unfoundProgramMessage(entry, program))
    const added = dropEntries(t, read.resolved, urls)
    if (added.length > 0) setList([...gameList.value, ...added])
  }

  let stopDropListener: Remover = () => {}
  onMounted(() => {
    const upgraded = upgradeCoverPaths(gameList.value)
    if (upgraded) setList(upgraded)
    stopDropListener = heldRemover(
      listen<{ paths: string[] }>(NativeEvent.DragDrop, e => onDrop(e.payload.paths)),
      e => console.error('拖放监听失败:', e),
    )
  })
  onScopeDispose(() => stopDropListener())

  return {
    search,
    games,
    dialogVisible,
    editing,
    form,
    formRules,
    coverSrc: covers.coverSrc,
    newGame,
    editGame,
    browseProgram,
    pickCover,
    removeCover,
    save,
    deleteGame,
    startGame,
    openCoverFolder,
    onCoverError,
  }
}
