// The installed core's network permission, asked of the administrator when it is missing. The
// outcome is said in the window; nothing waits on it beyond the question itself.
import { corePermissionNotice, devicePermissionHint } from '~/logic/corePermission'
import { ensureCorePermission } from '~/platform/coreControl'
import { message } from '~/platform/dialog'
import { notify } from '~/composables/message'

/**
 * Checks the core's permission, asks for it when missing, and says the outcome. A missing one is
 * said in a message box, which holds the command to copy; nothing waits for it to be closed.
 */
export async function checkCorePermission(): Promise<void> {
  try {
    const notice = corePermissionNotice(await ensureCorePermission())
    if (notice?.kind === 'notice') notify.success(notice.text)
    else if (notice) message(notice.text, { title: notice.title, kind: 'warning' }).catch(e => console.error(e))
  } catch (e) {
    console.error('内核网络权限检查失败:', e)
  }
}

/**
 * The end notice of a core that could not create its device, with how to give it the network
 * permission when that is what it lacks (the administrator is not asked again for the same core).
 */
export async function withPermissionHint(ended: string): Promise<string> {
  const answer = await ensureCorePermission().catch((e) => {
    console.error('内核网络权限检查失败:', e)
    return null
  })
  return answer?.state === 'missing' ? `${ended}。${devicePermissionHint(answer.command)}` : ended
}
