// Merging the settings file `lanvora/config.json` into the connection settings at start. The file
// may have been edited by hand or come from elsewhere: only keys the settings know, holding a
// value of the setting's JSON type, are taken; anything else is left out.
import { uniq } from 'lodash-es'
import type { ConfigState } from './settings'

export interface UiConfigMerge {
  config: ConfigState
  basePeers: string[]
  /** The server list the file held, as it stood. */
  configJsonSeverUrl: string[]
}

export type UiConfigMergeResult = ({ ok: true } & UiConfigMerge) | { ok: false; error: string }

export const UI_CONFIG_FORMAT_ERROR = 'config.json格式或编码错误'

function sameJsonType(current: unknown, value: unknown): boolean {
  if (Array.isArray(current)) return Array.isArray(value) && value.every(v => typeof v === 'string')
  if (typeof current === 'number') return typeof value === 'number' && Number.isFinite(value)
  return typeof current === typeof value && value !== null && !Array.isArray(value)
}

/**
 * The settings after the merge of the file's text, or the reason it cannot be merged (nothing is
 * then changed). `config` and `basePeers` are the current settings; they are not modified.
 */
export function mergeUiConfigFile(text: string, config: ConfigState, basePeers: string[]): UiConfigMergeResult {
  let file: unknown
  try {
    file = JSON.parse(text.replace(/^\uFEFF/, ''))
  } catch (e) {
    return { ok: false, error: `${e}` }
  }
  if (typeof file !== 'object' || file === null || Array.isArray(file)) return { ok: false, error: 'not a JSON object' }
  const obj = file as Record<string, unknown>

  let fileServers: string[]
  let peers = basePeers
  let selection: string[]
  const urls = obj.serverUrl
  if (Array.isArray(urls) && urls.length) {
    if (!urls.every(u => typeof u === 'string')) return { ok: false, error: 'serverUrl holds a value that is not text' }
    fileServers = [...urls]
    peers = uniq([...urls, ...basePeers])
    selection = uniq(urls)
  } else if (typeof urls === 'string' && urls !== '') {
    fileServers = urls.split(',')
    peers = uniq([...fileServers, ...basePeers])
    selection = [peers[0] ?? '']
  } else if (urls === undefined || urls === null || urls === '' || (Array.isArray(urls) && urls.length === 0)) {
    fileServers = []
    selection = [basePeers[0] ?? '']
  } else {
    return { ok: false, error: 'serverUrl is neither a list nor a text' }
  }

  const listeners = obj.customListenerData
  if (listeners !== undefined && listeners !== null && !(Array.isArray(listeners) && listeners.every(l => typeof l === 'string'))) {
    return { ok: false, error: 'customListenerData is not a list of texts' }
  }

  const next: ConfigState = { ...config }
  const target = next as unknown as Record<string, unknown>
  for (const [key, value] of Object.entries(obj)) {
    if (key === 'serverUrl' || key === 'customListenerData') continue
    if (Object.prototype.hasOwnProperty.call(config, key) && sameJsonType(target[key], value)) {
      target[key] = Array.isArray(value) ? [...value] : value
    }
  }
  if (obj.enableKcpProxy === true && obj.enableQuicProxy === true) next.enableQuicProxy = false
  next.customListenerData = Array.isArray(listeners) ? listeners.join('\n') : ''
  next.serverUrl = selection
  return { ok: true, config: next, basePeers: peers, configJsonSeverUrl: fileServers }
}
