// What the window says about the core's network permission, which it needs to create its
// virtual device.
import type { CorePermission } from '~/platform/coreControl'

/** What the window says: a short notice, or a message box that holds the command to copy. */
export type PermissionNotice = { kind: 'notice'; text: string } | { kind: 'box'; title: string; text: string }

const WHY_MISSING: Record<string, string> = {
  'no-pkexec': '系统中没有 pkexec，无法请求管理员授权',
  'no-setcap': '系统中没有 setcap，无法设置权限',
  refused: '管理员授权被拒绝或取消',
  ineffective: '已设置但未生效（内核所在的文件系统不支持文件权限）',
}

const PERMISSION_BOX_TITLE = '内核缺少网络权限'

/** What the window says for an answer of `ensure_core_permission`; nothing when nothing needs saying. */
export function corePermissionNotice(answer: CorePermission): PermissionNotice | null {
  if (answer.state === 'granted') return { kind: 'notice', text: '已为内核授予网络权限' }
  if (answer.state !== 'missing') return null
  // An earlier question this run left unanswered, and any other reason, say the same.
  const why = WHY_MISSING[answer.reason] ?? '管理员授权未完成'
  return {
    kind: 'box',
    title: PERMISSION_BOX_TITLE,
    text: `内核缺少网络权限 (CAP_NET_ADMIN)，无法创建虚拟网卡: ${why}。\n\n请以管理员身份执行下面的命令，然后重新联机:\n${answer.command}`,
  }
}

// What a core prints when the kernel refuses it its virtual device.
const DEVICE_REFUSED = /failed to create tun|tun device.*(not permitted|permission denied)|TUNSETIFF|\/dev\/net\/tun.*(not permitted|permission denied)/i

/** Whether an output line says the core could not create its virtual device. */
export const isDeviceRefusal = (line: string) => DEVICE_REFUSED.test(line)

/** The hint added to the end notice of a core that could not create its device. */
export function devicePermissionHint(command: string): string {
  return `内核缺少网络权限，请执行: ${command}`
}
