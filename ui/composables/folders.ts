// Showing a folder in the file manager, the program's own folders by their path inside it.
// A folder that cannot be shown is logged: there is nothing else to do about it.
import { join, resourceDir } from '~/platform/path'
import { Command } from '~/platform/shell'

/** Opens the folder at the full path `dir`. */
export async function openFolder(dir: string): Promise<void> {
  try {
    await Command.create('explorer', [dir]).execute()
  } catch (e) {
    console.error(`打开目录 ${dir}:`, e)
  }
}

/** Opens the folder `relative` of the program's folder. */
export async function openProgramFolder(relative: string): Promise<void> {
  let dir: string
  try {
    dir = await join(await resourceDir(), relative)
  } catch (e) {
    console.error(`打开目录 ${relative}:`, e)
    return
  }
  await openFolder(dir)
}
