// The core's releases as the core manager offers and installs them.
import { failureReason } from './helpers'
import { fileVersion, firstTriple } from './versions'

/** Tag, asset file name, download URL, "true"/"false" for a pre-release. */
export type ReleaseAssetRow = [string, string, string, string]

/** The installable rows of the look-up's answer (one list per release), in order. */
export function installableRows(answer: unknown): ReleaseAssetRow[] {
  if (!Array.isArray(answer)) return []
  return answer.flat().filter((row): row is ReleaseAssetRow =>
    Array.isArray(row) && row.length >= 4 && row.every(v => typeof v === 'string')
    && row[0] !== '' && row[2] !== '' && !row[2].includes('gui') && row[3] !== 'true')
}

/** Whether the newest listed release differs from the installed core. */
export function coreUpdateAvailable(coreVersion: string, rows: ReleaseAssetRow[]): boolean {
  const tag = rows[0]?.[0]
  if (!coreVersion || !tag) return false
  const installed = firstTriple(coreVersion)
  return !installed || tag !== `v${installed}`
}

/** The value of a release option: the download URL, "<>", the file name. */
export function releaseOptionValue(row: ReleaseAssetRow): string {
  return `${row[2]}<>${row[1]}`
}

/**
 * The download address behind the accelerator prefix: backslashes become slashes, runs of
 * slashes one slash, and the prefix ends with a slash. An empty prefix leaves the URL as it is.
 */
export function acceleratedUrl(prefix: string, url: string): string {
  if (!prefix) return url
  let p = prefix.replace(/\\/g, '/').replace(/\/{2,}/g, '/')
  if (!p.endsWith('/')) p += '/'
  return p + url
}

/** The bar's percentage for a byte sum of a total, to the nearest whole number. */
export function progressPercent(sum: number, total: number): number {
  if (!(total > 0)) return 0
  return Math.min(100, Math.round((sum / total) * 100))
}

export type CoreChoice =
  | { install: false; level: 'success' | 'error'; message: string }
  | { install: true; url: string; fileName: string; message: string }

/** What installing the chosen option (`data`) means for the installed core `coreVersion`. */
export function checkSelectedCore(data: string, coreVersion: string, prefix: string): CoreChoice {
  const [rawUrl = '', fileName = ''] = data.split('<>')
  const url = acceleratedUrl(prefix, rawUrl)
  const version = fileName ? fileVersion(fileName) : ''
  if (!version) return { install: false, level: 'error', message: '获取版本失败' }
  if (version === firstTriple(coreVersion)) return { install: false, level: 'success', message: '当前版本无需安装' }
  return { install: true, url, fileName, message: `变更为 -> ${version}` }
}

/** The notice of a look-up of the releases that failed, and what to do about it. */
export const lookupFailedMessage = (reason: string) => `内核列表获取失败: ${reason}，请点击"刷新"重试`

/** What the release choice shows while it has no option: the look-up under way, failed, or empty. */
export function releaseChoiceEmptyText(loading: boolean, failure: string): string {
  if (loading) return '正在获取中...'
  return failure ? lookupFailedMessage(failure) : '暂无可安装的内核'
}

/**
 * The notice of an installation that failed on the way (download or extraction). Through a
 * download accelerator the accelerator is the likelier cause, so the notice points to it.
 */
export function installFailedMessage(reason: unknown, prefix: string): string {
  const hint = prefix ? '，请检查github下载加速地址' : ''
  return `内核安装失败: ${failureReason(reason)}${hint}`
}

/** The notice of a download whose writing failed; the native side names the write error. */
export function writeFailedMessage(reason: unknown): string {
  const text = typeof reason === 'string' ? reason.trim() : ''
  return text ? `发生错误，请重试: ${text}` : '发生错误，请重试'
}

/** Where the download accelerator publishes its current address (a setting; an example host here). */
export const ACCELERATOR_PAGE_URL = 'https://accel.example.invalid/address'
