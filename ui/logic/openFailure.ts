// Why a folder or an address could not be opened, in one short line: the system's opener
// (xdg-open) says it by its exit code, its own output is not for the window.

/** How the opener ended: its exit code or signal, or the error that kept it from starting. */
export interface OpenerEnd {
  code?: number | null
  signal?: number | null
  error?: unknown
}

// xdg-open's exit codes.
const BY_CODE: Record<number, string> = {
  1: '打开命令有误',
  2: '文件或目录不存在',
  3: '没有可以打开它的程序',
  4: '打开它的程序出错',
}

const ENDED_WITH_CODE = /exited with code (\d+)/
const ENDED_BY_SIGNAL = /ended by signal (\d+)/

// A folder that is not there is said as a folder.
const BY_CODE_FOR_FOLDER: Record<number, string> = { ...BY_CODE, 2: '目录不存在' }

/** The reason of a failed open, in Chinese; short and on one line. `byCode` words the exit codes. */
export function openFailureReason(end: OpenerEnd, byCode = BY_CODE): string {
  if (typeof end.code === 'number') return byCode[end.code] ?? `打开程序退出码 ${end.code}`
  if (typeof end.signal === 'number') return `打开程序被信号 ${end.signal} 结束`
  const text = String(end.error ?? '')
  const code = ENDED_WITH_CODE.exec(text)
  if (code) return openFailureReason({ code: Number(code[1]) }, byCode)
  const signal = ENDED_BY_SIGNAL.exec(text)
  if (signal) return openFailureReason({ signal: Number(signal[1]) })
  if (/os error 2\b/.test(text)) return '系统中没有打开程序 xdg-open'
  const line = text.split('\n')[0].trim()
  return line.length > 80 ? `${line.slice(0, 80)}…` : line || '未知原因'
}

/** The line for a folder that could not be shown. */
export const folderOpenFailure = (dir: string, end: OpenerEnd) =>
  `无法打开目录 ${dir}: ${openFailureReason(end, BY_CODE_FOR_FOLDER)}`

/** The line for an address that could not be opened. */
export const addressOpenFailure = (address: string, end: OpenerEnd) => `无法打开 ${address}: ${openFailureReason(end)}`
