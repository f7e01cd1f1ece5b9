// Room share texts and saved-room files. Both hold a JSON value written without white space,
// percent-encoded and then Base64-encoded. A share text comes from someone else and a saved-room
// file may be edited by hand, so neither is merged as it stands: only known settings whose JSON
// type matches the setting's are taken.
import { isJsonObject, type JsonObject } from './cliAnswers'
import { defaultState, type ConfigState, type GameEntry, type MainState } from './settings'

/** The connection settings a share text carries, in the order it carries them. */
export const ROOM_SHARE_KEYS = [
  'protocol',
  'serverUrl',
  'networkName',
  'networkPassword',
  'dhcp',
  'disableIpv6',
  'disbleP2p',
  'enableCustomProtocol',
  'customProtocol',
  'disbleListenner',
  'port',
  'enableCustomListener',
  'customListenerData',
  'devName',
  'devNameValue',
  'enableNetCardMetric',
  'netCardMetricValue',
  'disableEncryption',
  'multiThread',
  'latencyfirst',
  'disableUdpHolePunching',
  'relayAllPeerrpc',
  'compression',
  'enablePreventSleep',
  'enableKcpProxy',
  'disableKcpInput',
  'enableQuicProxy',
  'disableQuicInput',
  'privateMode',
] as const satisfies readonly (keyof ConfigState)[]

export type RoomShareKey = (typeof ROOM_SHARE_KEYS)[number]

export interface RoomShareText {
  config: Pick<ConfigState, RoomShareKey>
}

// ---- Encoding ----

const BASE64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'

/**
 * Base64 decoding as the HTML standard's forgiving rule has it: ASCII white space is ignored and
 * the closing "=" signs may be missing. Throws on anything else that is not Base64.
 */
export function forgivingBase64Decode(text: string): Uint8Array {
  let data = text.replace(/[\t\n\f\r ]/g, '')
  if (data.length % 4 === 0) data = data.replace(/={1,2}$/, '')
  if (data.length % 4 === 1 || /[^A-Za-z0-9+/]/.test(data)) throw new Error('the text is not Base64')
  const bytes: number[] = []
  let buffer = 0
  let bits = 0
  for (const c of data) {
    buffer = (buffer << 6) | BASE64.indexOf(c)
    bits += 6
    if (bits >= 8) {
      bits -= 8
      bytes.push((buffer >> bits) & 0xff)
      buffer &= (1 << bits) - 1
    }
  }
  return Uint8Array.from(bytes)
}

/** JSON without white space, percent-encoded (all but A-Z a-z 0-9 - _ . ! ~ * ' ( )), in standard Base64. */
export function encodeShared(value: unknown): string {
  // encodeURIComponent keeps exactly those characters and writes UTF-8 bytes as upper-case %XX.
  return btoa(encodeURIComponent(JSON.stringify(value)))
}

/** A text that is no share text; its message says which step it failed at, for the user. */
export class ShareDecodeError extends Error {}

/** `step(input)`, or a `ShareDecodeError` with `reason` when it throws. */
function stepOf<I, O>(step: (input: I) => O, input: I, reason: string): O {
  try {
    return step(input)
  } catch {
    throw new ShareDecodeError(reason)
  }
}

const utf8 = new TextDecoder('utf-8', { fatal: true })

/**
 * The value of `encodeShared`'s text. Throws a `ShareDecodeError` when a step fails (empty text,
 * Base64, UTF-8, percent sequence, JSON).
 */
export function decodeShared(text: string): unknown {
  if (text.trim() === '') throw new ShareDecodeError('内容为空')
  const bytes = stepOf(forgivingBase64Decode, text, '不是Base64编码的文本')
  const ascii = stepOf(b => utf8.decode(b), bytes, '内容不是UTF-8文本')
  const json = stepOf(decodeURIComponent, ascii, '百分号编码有误')
  return stepOf(JSON.parse, json, '内容不是JSON')
}

// ---- Value types ----

const isGameEntry = (v: unknown): v is GameEntry =>
  isJsonObject(v) && ['id', 'name', 'exePath', 'showImg'].every(k => typeof v[k] === 'string')

/**
 * `value` in the JSON type of the setting whose default is `template`, or undefined when the type
 * differs. Game entries are copied to their four fields.
 */
function typed(template: unknown, value: unknown, key: string): unknown {
  if (Array.isArray(template)) {
    if (!Array.isArray(value)) return undefined
    if (key === 'gameList') {
      return value.every(isGameEntry)
        ? value.map(({ id, name, exePath, showImg }) => ({ id, name, exePath, showImg }))
        : undefined
    }
    return value.every(v => typeof v === 'string') ? [...value] : undefined
  }
  if (typeof template === 'number') return typeof value === 'number' && Number.isFinite(value) ? value : undefined
  if (typeof template === 'string' || typeof template === 'boolean') return typeof value === typeof template ? value : undefined
  return undefined
}

/** Of `source`, the keys of `template` (in its order) whose values have the template's types. */
function typedFields(template: object, source: JsonObject, keys: readonly string[] = Object.keys(template)): JsonObject {
  const out: JsonObject = {}
  for (const key of keys) {
    if (!Object.hasOwn(source, key)) continue
    const v = typed((template as JsonObject)[key], source[key], key)
    if (v !== undefined) out[key] = v
  }
  return out
}

// ---- Share text ----

/** The share text of the room's connection settings. */
export function roomShareText(config: ConfigState): string {
  const shared = Object.fromEntries(ROOM_SHARE_KEYS.map(k => [k, config[k]]))
  return encodeShared({ config: shared })
}

/**
 * A server list as a share text may hold it: a list stays, a text is split at commas, a missing one
 * is none. A value of any other type is no server list: undefined, and the selection stays.
 */
export function serverListOf(value: unknown): string[] | undefined {
  if (value === undefined) return []
  if (Array.isArray(value)) return value.filter((v): v is string => typeof v === 'string')
  if (typeof value === 'string') return value.split(',')
  return undefined
}

export interface ImportedRoom {
  /** The settings to overlay on `config`: only shared settings, each of its own type. */
  config: Partial<ConfigState>
  /** The selected servers followed by the offered ones, without blanks or repeats. */
  basePeers: string[]
}

/** What a decoded share text changes. Throws a `ShareDecodeError` when it holds no `config` object. */
export function importedRoom(shared: unknown, basePeers: readonly string[]): ImportedRoom {
  if (!isJsonObject(shared) || !isJsonObject(shared.config)) throw new ShareDecodeError('没有联机配置(config)')
  const source = shared.config
  const serverUrl = serverListOf(source.serverUrl)
  const config = { ...typedFields(defaultState().config, source, ROOM_SHARE_KEYS), serverUrl } as Partial<ConfigState>
  if (serverUrl === undefined) delete config.serverUrl
  const peers = [...new Set([...(serverUrl ?? []), ...basePeers].filter(p => typeof p === 'string' && p.trim() !== ''))]
  return { config, basePeers: peers }
}

// ---- Saved-room file ----

type Secret = (text: string) => string

/** The content of a saved-room file: the whole state, the two room passwords through `protect`. */
export function savedRoomContent(state: MainState, protect: Secret): string {
  const snapshot = {
    ...state,
    config: { ...state.config, networkPassword: protect(state.config.networkPassword) },
    serverConfig: { ...state.serverConfig, privateNetworkPassword: protect(state.serverConfig.privateNetworkPassword) },
  }
  return encodeShared(snapshot)
}

/**
 * The patch of the store that a decoded saved-room file makes: the store's own settings of
 * matching types, the groups key by key, the two room passwords through `restore`. Throws when the
 * file holds no object.
 */
export function savedRoomPatch(saved: unknown, restore: Secret): Partial<MainState> {
  if (!isJsonObject(saved)) throw new Error('the saved room holds no settings')
  const defaults = defaultState()
  const patch: JsonObject = {}
  for (const key of Object.keys(defaults) as (keyof MainState)[]) {
    if (!Object.hasOwn(saved, key)) continue
    if (key === 'config' || key === 'serverConfig') {
      if (isJsonObject(saved[key])) patch[key] = typedFields(defaults[key], saved[key] as JsonObject)
      continue
    }
    const v = typed(defaults[key], saved[key], key)
    if (v !== undefined) patch[key] = v
  }
  const config = patch.config as Partial<ConfigState> | undefined
  if (typeof config?.networkPassword === 'string') config.networkPassword = restore(config.networkPassword)
  const server = patch.serverConfig as Partial<MainState['serverConfig']> | undefined
  if (typeof server?.privateNetworkPassword === 'string') server.privateNetworkPassword = restore(server.privateNetworkPassword)
  return patch as Partial<MainState>
}
