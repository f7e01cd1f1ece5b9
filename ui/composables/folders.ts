// Showing a folder in the file manager, the program's own folders by their path inside it.
// A folder that cannot be shown is said in the window, in one line with why.
import { folderOpenFailure, type OpenerEnd } from '~/logic/openFailure'
import { join, resourceDir } from '~/platform/path'
import { Command } from '~/platform/shell'
import { notify } from '~/composables/message'

function failed(dir: string, end: OpenerEnd, output = '') {
  console.error(`打开目录 ${dir}:`, end, output)
  notify.error(folderOpenFailure(dir, end))
}

/** Opens the folder at the full path `dir`. */
export async function openFolder(dir: string): Promise<void> {
  try {
    const out = await Command.create('explorer', [dir]).execute()
    if (out.code !== 0) failed(dir, { code: out.code, signal: out.signal }, out.stderr)
  } catch (e) {
    failed(dir, { error: e })
  }
}

/** Opens the folder `relative` of the program's folder. */
export async function openProgramFolder(relative: string): Promise<void> {
  let dir: string
  try {
    dir = await join(await resourceDir(), relative)
  } catch (e) {
    failed(relative, { error: e })
    return
  }
  await openFolder(dir)
}
