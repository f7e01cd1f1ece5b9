// The cover folder `lanvora/gameList/`: where custom covers are copied, how a card loads one, and
// removing the covers of an entry.
import { ref } from 'vue'
import { awaitTo } from '~/core/helpers'
import { COVER_FOLDER, coverFileName, coverSource, isCoverOf, joinPath, baseName } from '~/core/gameList'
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
  const refresh = () => (stamp.value = Date.now())
  const coverSrc = (showImg: string) => coverSource(showImg, coverDir.value, stamp.value, convertFileSrc)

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

  return { coverDir, coverSrc, refresh, ensureFolder, copyCover, removeCovers }
}
