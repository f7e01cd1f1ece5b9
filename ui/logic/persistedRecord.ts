// The persisted record of the store `main`: compact JSON of the persisted fields in the order of
// the persistence lists, with the two room passwords in protected form.
import {
  PERSISTED_CONFIG_KEYS,
  PERSISTED_SERVER_CONFIG_KEYS,
  PERSISTED_TOP_KEYS,
  type MainState,
} from './settings'

/** How a password is protected and restored (the caller supplies the cipher and the user's key). */
export interface PasswordCodec {
  /** The stored form of `clear`; `previous` (the form stored before) is kept when it still opens to `clear`. */
  protect(clear: string, previous: unknown): string
  /** The clear text of a stored value; a value that is not protected is clear already. */
  restore(stored: string): string
  isProtected(stored: unknown): boolean
}

type AnyRecord = Record<string, unknown>
type Group = 'config' | 'serverConfig'

const PASSWORDS: readonly [Group, string][] = [
  ['config', 'networkPassword'],
  ['serverConfig', 'privateNetworkPassword'],
]

function isPlainObject(v: unknown): v is AnyRecord {
  return typeof v === 'object' && v !== null && !Array.isArray(v)
}

function parseObject(text: string | null | undefined): AnyRecord | null {
  if (typeof text !== 'string') return null
  try {
    const v: unknown = JSON.parse(text)
    return isPlainObject(v) ? v : null
  }
  catch {
    return null
  }
}

/** The listed keys of `source` in list order, leaving out null and absent values. */
function pickKeys(source: unknown, keys: readonly string[]): AnyRecord {
  const out: AnyRecord = {}
  if (!isPlainObject(source)) return out
  for (const k of keys) {
    const v = source[k]
    if (v !== undefined && v !== null) out[k] = v
  }
  return out
}

function pickAll(source: AnyRecord): AnyRecord {
  const out: AnyRecord = {}
  if (isPlainObject(source.config)) out.config = pickKeys(source.config, PERSISTED_CONFIG_KEYS)
  if (isPlainObject(source.serverConfig)) out.serverConfig = pickKeys(source.serverConfig, PERSISTED_SERVER_CONFIG_KEYS)
  Object.assign(out, pickKeys(source, PERSISTED_TOP_KEYS))
  return out
}

/**
 * The record text for `state`. `previousText` is the record stored before: a password whose clear
 * value has not changed keeps the protected text it had there, so writing back an unchanged state
 * leaves the stored text unchanged.
 */
export function toPersistedRecord(state: MainState, previousText: string | null, codec: PasswordCodec): string {
  const record = pickAll(state as unknown as AnyRecord)
  const previous = parseObject(previousText)
  for (const [group, key] of PASSWORDS) {
    const target = record[group] as AnyRecord | undefined
    const clear = target?.[key]
    if (typeof clear !== 'string') continue
    const previousGroup = previous?.[group]
    const before = isPlainObject(previousGroup) ? previousGroup[key] : undefined
    try {
      target![key] = codec.protect(clear, before)
    }
    catch {
      // No key to protect with: keep what was stored if it was protected, else leave the field
      // out. The other settings are still written; a password never is in clear.
      if (codec.isProtected(before)) target![key] = before
      else delete target![key]
    }
  }
  return JSON.stringify(record)
}

/**
 * The values to merge from a record text: only persisted paths that hold a value, the passwords in
 * clear. A text that is not a JSON object gives nothing to merge. Values keep whatever type the
 * record gives them.
 */
export function fromPersistedRecord(text: string | null, codec: PasswordCodec): Partial<MainState> {
  const parsed = parseObject(text)
  if (!parsed) return {}
  const taken = pickAll(parsed)
  for (const [group, key] of PASSWORDS) {
    const target = taken[group] as AnyRecord | undefined
    const stored = target?.[key]
    if (typeof stored === 'string') target![key] = codec.restore(stored)
  }
  return taken as Partial<MainState>
}
