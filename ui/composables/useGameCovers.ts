// The cover folder `lanvora/gameList/`: where custom covers are copied, how a card loads one, and
// removing the covers of an entry.
import { reactive, ref } from 'vue'
import { awaitTo } from '~/logic/helpers'
import { COVER_FOLDER, DEFAULT_COVER, baseName, coverFileName, coverFilePath, coverSource, isCoverOf, joinPath } from '~/logic/gameList'
import { convertFileSrc } from '~/platform/asset'
import { BaseDirectory, copyFile, exists, mkdir, readDir, remove } from '~/platform/fs'
import { join, resourceDir } from '~/platform/path'

const inProgram = { baseDir: BaseDirectory.Resource }

export function useGameCovers() {
  /** The cover folder's absolute path, once known. */
  const coverDir = ref('')
  const folder = resourceDir().then(dir => join(dir, COVER_FOLDER))
  folder.then(
    dir => (coverDir.value = dir),
    e => console.error('封面目录获取失败:', e),
  )

  /** Bumped whenever a cover file may have been replaced, so its image is loaded afresh. */
  const stamp = ref(Date.now())
  // Covers that failed to load although their file may still be there: shown as the default
  // until a cover file changes, never stored as such.
  const unloadable = reactive(new Set<string>())
  const refresh = () => {
    unloadable.clear()
    stamp.value = Date.now()
  }
  /** What the image of `showImg` loads; null while there is nothing it could load yet. */
  const coverSrc = (showImg: string) =>
    unloadable.has(showImg) ? DEFAULT_COVER : coverSource(showImg, coverDir.value, stamp.value, convertFileSrc)

  /**
   * After the image of `showImg` failed to load: whether its file is gone for good. Only an
   * existing cover folder without the file says so; a folder that is missing or cannot be read,
   * or a file that is there but was refused, keeps the stored cover (shown as the default).
   */
  async function coverIsGone(showImg: string): Promise<boolean> {
    const file = coverFilePath(showImg, coverDir.value)
    if (file === null) return false
    unloadable.add(showImg)
    const [folderErr, folderThere] = await awaitTo(exists(COVER_FOLDER, inProgram))
    if (folderErr || !folderThere) return false
    const [err, there] = await awaitTo(exists(file))
    return !err && there === false
  }

  /** Creates the cover folder when it is missing; a failure shows in the step that needs it. */
  async function ensureFolder() {
    const [, there] = await awaitTo(exists(COVER_FOLDER, inProgram))
    if (!there) await awaitTo(mkdir(COVER_FOLDER, { ...inProgram, recursive: true }))
  }

  /** Copies a picked image in as the cover of `id`; its file name, or null when it is not there. */
  async function copyCover(id: string, picked: string): Promise<string | null> {
    await ensureFolder()
    const target = joinPath(await folder, coverFileName(id, picked))
    if (picked !== target) {
      const [err] = await awaitTo(copyFile(picked, target))
      if (err) console.error('封面复制失败:', err)
    }
    refresh()
    const [, there] = await awaitTo(exists(target))
    return there ? baseName(target) : null
  }

  /** Whether the file at `path` (picked in the file dialog, so within the asset scope) is an image the view can show. */
  function loadsAsImage(path: string): Promise<boolean> {
    const img = new Image()
    img.src = convertFileSrc(path)
    return img.decode().then(() => true, () => false)
  }

  /** Removes every cover file of `id` (any extension). */
  async function removeCovers(id: string) {
    if (id === '') return
    const [, there] = await awaitTo(exists(COVER_FOLDER, inProgram))
    if (!there) return
    const [err, entries] = await awaitTo(readDir(COVER_FOLDER, inProgram))
    if (err || !entries) return
    for (const e of entries.filter(e => isCoverOf(e.name, id))) {
      const path = COVER_FOLDER + e.name
      const [, still] = await awaitTo(exists(path, inProgram))
      if (still) await awaitTo(remove(path, inProgram))
    }
  }

  return { coverDir, coverSrc, coverIsGone, refresh, ensureFolder, copyCover, loadsAsImage, removeCovers }
}
