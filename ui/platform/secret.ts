// Protection of the two room passwords in the stored settings: AES-256-GCM under the user's own
// key, which the native side keeps in a private file and hands over once per window. Protected
// values carry a visible prefix, so a clear value left by an older record is recognised.
import { gcm } from '@noble/ciphers/aes.js'
import { invoke } from './ipc'

export const PROTECTED_PREFIX = 'lvsec1:'
export const KEY_MISSING = 'the secret key is not loaded (call loadSecretKey first)'

let key: Uint8Array | null = null

/** Fetches the user's key once (`secret:get_key` answers 32 byte values); protect and restore need it. */
export async function loadSecretKey(): Promise<void> {
  if (key) return
  const bytes = await invoke<number[]>('secret:get_key')
  if (!Array.isArray(bytes) || bytes.length !== 32) throw new Error('secret:get_key answered no 32-byte key')
  key = Uint8Array.from(bytes)
}

/** Sets (or, with null, forgets) the key directly: for tests. */
export function setSecretKey(bytes: Uint8Array | null): void {
  key = bytes ? Uint8Array.from(bytes) : null
}

export function isProtected(value: unknown): boolean {
  return typeof value === 'string' && value.startsWith(PROTECTED_PREFIX)
}

function toBase64(bytes: Uint8Array): string {
  let s = ''
  for (const b of bytes) s += String.fromCharCode(b)
  return btoa(s)
}

function fromBase64(text: string): Uint8Array | null {
  try {
    const s = atob(text)
    return Uint8Array.from(s, c => c.charCodeAt(0))
  } catch {
    return null
  }
}

/**
 * The clear text as stored. A clear value that was read unchanged from `previous` keeps that
 * protected form, so that writing back an unchanged state leaves the record as it was. The empty
 * text stays empty. Throws when the key is not loaded: a password is never stored in clear.
 */
export function protectSecret(clear: string, previous?: unknown): string {
  // Checked first: an unreadable protected value reads as "" and must survive an unchanged write.
  if (typeof previous === 'string' && isProtected(previous) && restoreSecret(previous) === clear) return previous
  if (clear === '') return ''
  if (!key) throw new Error(KEY_MISSING)
  const nonce = crypto.getRandomValues(new Uint8Array(12))
  const sealed = gcm(key, nonce).encrypt(new TextEncoder().encode(clear)) // ciphertext ‖ tag
  const all = new Uint8Array(12 + sealed.length)
  all.set(nonce)
  all.set(sealed, 12)
  return PROTECTED_PREFIX + toBase64(all)
}

/**
 * The clear text of a stored value: a value without the prefix is clear already; a protected
 * value that cannot be restored (another user's key, damaged text, no key) reads as empty.
 */
export function restoreSecret(stored: string): string {
  if (typeof stored !== 'string' || !isProtected(stored)) return stored
  const all = fromBase64(stored.slice(PROTECTED_PREFIX.length))
  if (!key || !all || all.length < 12 + 16) return ''
  try {
    // Throws when the tag does not match: another key, or altered text.
    const clear = gcm(key, all.subarray(0, 12)).decrypt(all.subarray(12))
    return new TextDecoder('utf-8', { fatal: true }).decode(clear)
  } catch {
    return ''
  }
}
