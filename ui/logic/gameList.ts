// The local game list: entry identities, covers, search, and the entries a file drop makes.
import type { GameEntry } from './settings'

export const DEFAULT_COVER = '/default.png'
/** The cover folder, relative to the program folder. */
export const COVER_FOLDER = 'lanvora/gameList/'

export const emptyGameForm = (): GameEntry => ({ id: '', name: '', exePath: '', showImg: DEFAULT_COVER })

/**
 * Identifiers of entries made in the dialog: the time in milliseconds followed by a running
 * counter that starts at 1 with each page, so two entries made in one millisecond still differ.
 */
export function makeDialogIds(now: () => number = Date.now): () => string {
  let counter = 1
  return () => `${now()}${counter++}`
}

const DRIVE = /^[a-zA-Z]:/

/** The last name of a path, "/" or "\" separated. */
export function baseName(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'))
  return path.slice(cut + 1)
}

/** The text after the last "." of the name; "" when there is none. */
export function extension(path: string): string {
  const name = baseName(path)
  const dot = name.lastIndexOf('.')
  return dot < 0 ? '' : name.slice(dot + 1)
}

/**
 * The name of a game taken from its file: the base name without the first "." + extension.
 * A name without an extension (most programs here) is kept whole.
 */
export function gameNameOf(path: string): string {
  const name = baseName(path)
  const ext = extension(path)
  if (ext === '') return name
  const stripped = name.replace(`.${ext}`, '')
  return stripped === '' ? name : stripped
}

/** `dir` and `name` joined by one "/". */
export const joinPath = (dir: string, name: string) => (dir.endsWith('/') ? dir + name : `${dir}/${name}`)

/** The cover file of an entry for a chosen image: the id, "." and the image's extension as written. */
export const coverFileName = (id: string, imagePath: string) => `${id}.${extension(imagePath)}`

/** Whether a file of the cover folder is a cover of the entry `id`. */
export const isCoverOf = (fileName: string, id: string) => id !== '' && fileName.includes(`${id}.`)

/**
 * The file a cover names: an absolute Windows path (kept by old entries) as it is, any other name
 * in the cover folder. Null for the default cover, and while the folder's path is not known ("").
 */
export function coverFilePath(showImg: string, coverDir: string): string | null {
  if (showImg === DEFAULT_COVER) return null
  if (DRIVE.test(showImg)) return showImg
  return coverDir === '' ? null : joinPath(coverDir, showImg)
}

/**
 * What a card's image loads: the default cover as it is; a cover file through the asset protocol,
 * with the time appended so a replaced file is loaded afresh. Null while the cover folder's path
 * is not known: an address built without it points outside the folder and cannot load.
 */
export function coverSource(showImg: string, coverDir: string, now: number, toAsset: (path: string) => string): string | null {
  if (showImg === DEFAULT_COVER) return DEFAULT_COVER
  const path = coverFilePath(showImg, coverDir)
  return path === null ? null : `${toAsset(path)}?${now}`
}

/**
 * Entries stored with an absolute cover path get its file name instead (the cover lives in the
 * cover folder) and lose the old field `coverImg`. Null when the list is empty.
 */
export function upgradeCoverPaths(list: GameEntry[]): GameEntry[] | null {
  if (list.length === 0) return null
  return list.map(entry => {
    if (entry.showImg === DEFAULT_COVER || !DRIVE.test(entry.showImg)) return { ...entry }
    const { coverImg: _, ...rest } = entry as GameEntry & { coverImg?: unknown }
    return { ...rest, showImg: baseName(entry.showImg) }
  })
}

/** The games whose name holds the search text as typed; all when it is blank. */
export function shownGames(list: GameEntry[], search: string): GameEntry[] {
  if (search.trim() === '') return list
  return list.filter(g => g.name.includes(search))
}

/** The list with `entry` in place of the one of its id, or appended. */
export function withEntry(list: GameEntry[], entry: GameEntry): GameEntry[] {
  const copy = { ...entry }
  return list.some(g => g.id === entry.id) ? list.map(g => (g.id === entry.id ? copy : g)) : [...list, copy]
}

export const withoutEntry = (list: GameEntry[], id: string): GameEntry[] => list.filter(g => g.id !== id)

/** The list with the default cover for the entry `id` (a cover that cannot be loaded). */
export const withDefaultCover = (list: GameEntry[], id: string): GameEntry[] =>
  list.map(g => (g.id === id ? { ...g, showImg: DEFAULT_COVER } : g))

/** A dropped file read as a shortcut: its target ("" when it is none) and the file itself. */
export interface ResolvedDrop {
  TargetPath: string
  LinkFile: string
}

/** Internet shortcuts (".url", as written) apart from every other dropped file, each in drop order. */
export function splitDrop(paths: string[]): { urls: string[]; others: string[] } {
  return {
    urls: paths.filter(p => p.endsWith('.url')),
    others: paths.filter(p => !p.endsWith('.url')),
  }
}

/**
 * The entries of one drop at time `t`: the files read as shortcuts (ids t-i), then the internet
 * shortcuts (ids t-j-url), all with the default cover.
 */
export function dropEntries(t: number, resolved: ResolvedDrop[], urls: string[]): GameEntry[] {
  const fromFiles = resolved.map((r, i) => ({
    id: `${t}-${i}`,
    name: gameNameOf(r.LinkFile || r.TargetPath),
    exePath: r.TargetPath || r.LinkFile,
    showImg: DEFAULT_COVER,
  }))
  const fromUrls = urls.map((p, j) => ({ id: `${t}-${j}-url`, name: gameNameOf(p), exePath: p, showImg: DEFAULT_COVER }))
  return [...fromFiles, ...fromUrls]
}

/** The extensions a cover may have (any case). */
export const COVER_EXTENSIONS = ['png', 'jpg', 'jpeg']
export const isCoverImageName = (path: string) => COVER_EXTENSIONS.includes(extension(path).toLowerCase())

export const GAME_FORM_MESSAGES = {
  name: '请输入游戏名',
  exePath: '请选择游戏执行文件',
  folder: '执行文件不能是文件夹，请选择游戏的程序文件',
  notImage: '所选文件不是图片，封面只能用png、jpg或jpeg图片',
}

/**
 * Rules of the dialog's form, tested when a field loses focus and when it is saved. A name or a
 * path of blanks only counts as none; a path that names a folder (as `isFolder` tells) is refused.
 */
export function gameFormRules(isFolder: (path: string) => Promise<boolean>) {
  return {
    name: [{ required: true, whitespace: true, message: GAME_FORM_MESSAGES.name, trigger: 'blur' }],
    exePath: [
      { required: true, whitespace: true, message: GAME_FORM_MESSAGES.exePath, trigger: 'blur' },
      {
        trigger: 'blur',
        message: GAME_FORM_MESSAGES.folder,
        asyncValidator: async (_rule: unknown, value: string) => {
          if (value.trim() !== '' && (await isFolder(value))) throw new Error(GAME_FORM_MESSAGES.folder)
        },
      },
    ],
  }
}

/** Whether an entry holds what the rules require, checked again before it is stored. */
export const isCompleteGame = (g: GameEntry) => g.name.trim() !== '' && g.exePath.trim() !== ''
