// The projection of the connection settings into `lanvora/config.json`, which the core reads.
// Pure: the caller supplies the store's values and writes the text.

/** The settings file, in the program's folder. */
export const UI_CONFIG_PATH = 'lanvora/config.json'

/** Keys the file puts first, in this order. */
export const UI_CONFIG_LEAD_KEYS = ['serverUrl', 'enableCustomListener', 'customListenerData'] as const
/** Keys of `config` that the file never holds. */
export const UI_CONFIG_NEVER_WRITTEN = [
  'proxyNetworks', 'autoStart', 'saveErrorLog', 'bindDeviceEnable', 'acceptDNS', 'enablePortForward', 'portForwardData',
] as const

/** Servers added to the file's `serverUrl`: none, one text, or a list. */
export type ExtraServers = string | readonly string[] | null | undefined

const SKIPPED = new Set<string>([...UI_CONFIG_LEAD_KEYS, ...UI_CONFIG_NEVER_WRITTEN])

export function normaliseExtraServers(extra: ExtraServers): string[] {
  if (!extra) return []
  return typeof extra === 'string' ? [extra] : [...extra]
}

function textList(value: unknown): string[] {
  if (typeof value === 'string') return [value]
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []
}

/**
 * The file's `serverUrl`: the chosen servers, then the extra ones, each once (first occurrence
 * kept), no empty entries, and only those that `basePeers` offers.
 */
export function fileServerUrls(serverUrl: unknown, extra: ExtraServers, basePeers: unknown): string[] {
  const offered = new Set(textList(basePeers))
  return [...new Set([...textList(serverUrl), ...normaliseExtraServers(extra)])].filter(s => s !== '' && offered.has(s))
}

/** The object written to the file, keys in file order. */
export function uiConfigFileObject(config: Record<string, unknown>, basePeers: unknown, extra: ExtraServers): Record<string, unknown> {
  const listeners = typeof config.customListenerData === 'string' ? config.customListenerData : ''
  const out: Record<string, unknown> = {
    serverUrl: fileServerUrls(config.serverUrl, extra, basePeers),
    enableCustomListener: config.enableCustomListener,
    customListenerData: listeners.split('\n'),
  }
  for (const [k, v] of Object.entries(config)) if (!SKIPPED.has(k)) out[k] = v
  return out
}

/** The file's text: four-space indentation, line feeds. */
export function uiConfigFileText(config: Record<string, unknown>, basePeers: unknown, extra: ExtraServers): string {
  return JSON.stringify(uiConfigFileObject(config, basePeers, extra), null, 4)
}
