// Confirm dialogs answering [error, value] pairs: [null, "confirm"] when confirmed, ["cancel",
// undefined] when cancelled or closed. The action word is coloured; all text is plain text.
import { ElMessageBox } from 'element-plus'
import { h } from 'vue'
import { confirmPieces } from '~/logic/confirmMessage'
import { awaitTo, type Settled } from '~/logic/helpers'

export interface ConfirmOptions {
  action?: string
  confirmText?: string
  cancelText?: string
  showCancel?: boolean
}

type Tone = 'primary' | 'danger'

function messageNode(message: string, action: string, tone: Tone) {
  const color = `var(--el-color-${tone})`
  return h('p', confirmPieces(message, action).map(p => (p.action ? h('span', { style: { color } }, p.text) : p.text)))
}

function ask(message: string, title: string, options: ConfirmOptions, tone: Tone): Promise<Settled<string>> {
  const { action = '', confirmText = '确定', cancelText = '取消', showCancel = true } = options
  return awaitTo(ElMessageBox.confirm(messageNode(message, action, tone), title, {
    confirmButtonText: confirmText,
    cancelButtonText: cancelText,
    showCancelButton: showCancel,
    confirmButtonClass: tone === 'danger' ? 'el-button--danger' : 'el-button--primary',
    closeOnClickModal: false,
    closeOnPressEscape: false,
    distinguishCancelAndClose: false,
  }))
}

export function confirmBox(message: string, title = '提示', options: ConfirmOptions = {}): Promise<Settled<string>> {
  return ask(message, title, options, 'primary')
}

export function confirmDangerBox(message: string, title = '提示', options: Omit<ConfirmOptions, 'showCancel'> = {}): Promise<Settled<string>> {
  return ask(message, title, { ...options, showCancel: true }, 'danger')
}
