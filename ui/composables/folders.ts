// Showing a folder in the file manager, the program's own folders by their path inside it.
// A folder that cannot be shown is said in the window, with why.
import { join, resourceDir } from '~/platform/path'
import { Command } from '~/platform/shell'
import { notify } from '~/composables/message'

function failed(dir: string, reason: unknown) {
  console.error(`打开目录 ${dir}:`, reason)
  notify.error(`打开目录失败: ${String(reason)}`)
}

/** Opens the folder at the full path `dir`. */
export async function openFolder(dir: string): Promise<void> {
  try {
    const out = await Command.create('explorer', [dir]).execute()
    if (out.code !== 0) failed(dir, out.stderr.trim() || (out.code === null ? `信号 ${out.signal}` : `退出码 ${out.code}`))
  } catch (e) {
    failed(dir, e)
  }
}

/** Opens the folder `relative` of the program's folder. */
export async function openProgramFolder(relative: string): Promise<void> {
  let dir: string
  try {
    dir = await join(await resourceDir(), relative)
  } catch (e) {
    failed(relative, e)
    return
  }
  await openFolder(dir)
}
