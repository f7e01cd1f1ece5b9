import { afterEach, describe, expect, it, vi } from 'vitest'
import {
  KEY_MISSING,
  PROTECTED_PREFIX,
  isProtected,
  loadSecretKey,
  protectSecret,
  restoreSecret,
  setSecretKey,
} from '~/platform/secret'

const KEY = Uint8Array.from({ length: 32 }, (_, i) => i)
// Made with OpenSSL (AES-256-GCM, the key 0..31, the nonce 100..111) in the stored form.
const STORED = 'lvsec1:ZGVmZ2hpamtsbW5vrpNhj+5dszG4hf9p+hUqjjEnCi/anLpI7+5X1t7wpYHc'
const CLEAR = '房间密码 p@ss'
// Written by the launcher's earlier, hand-written cipher (key 0x40..0x5f, nonce 0xa0..0xab).
const OLD_KEY = Uint8Array.from({ length: 32 }, (_, i) => 0x40 + i)
const OLD_STORED = 'lvsec1:oKGio6SlpqeoqaqrMRih2WpUdbrNiu54bhyx1oB7keqcGG3BMBN9fFYAX1iGzi7PtL0='

afterEach(() => {
  setSecretKey(null)
  delete window.__ipc
})

describe('room password protection', () => {
  it('restores a value sealed elsewhere and round-trips its own', () => {
    setSecretKey(KEY)
    expect(restoreSecret(STORED)).toBe(CLEAR)
    const a = protectSecret(CLEAR)
    const b = protectSecret(CLEAR)
    expect(a.startsWith(PROTECTED_PREFIX)).toBe(true)
    expect(a).not.toContain(CLEAR)
    expect(a).not.toBe(b) // a fresh nonce each time
    expect(restoreSecret(a)).toBe(CLEAR)
  })

  it('opens a value written by the earlier cipher', () => {
    setSecretKey(OLD_KEY)
    expect(restoreSecret(OLD_STORED)).toBe('旧房间密码 old-pw')
  })

  it('keeps the protected form of an unchanged value and protects a clear one', () => {
    setSecretKey(KEY)
    expect(protectSecret(CLEAR, STORED)).toBe(STORED)
    const changed = protectSecret('other', STORED)
    expect(changed).not.toBe(STORED)
    expect(restoreSecret(changed)).toBe('other')
    // A clear value of an older record is read as it is and stored protected at the next write.
    expect(restoreSecret('plain')).toBe('plain')
    expect(isProtected(protectSecret('plain', 'plain'))).toBe(true)
    expect(protectSecret('')).toBe('')
  })

  it('reads what cannot be restored as empty', () => {
    setSecretKey(Uint8Array.from({ length: 32 }, () => 9)) // another user's key
    expect(restoreSecret(STORED)).toBe('')
    setSecretKey(KEY)
    expect(restoreSecret(PROTECTED_PREFIX + '%%%not base64')).toBe('')
    expect(restoreSecret(PROTECTED_PREFIX + 'AAAA')).toBe('')
    expect(restoreSecret(STORED.slice(0, -4) + 'AAAA')).toBe('')
    setSecretKey(null)
    expect(restoreSecret(STORED)).toBe('')
  })

  it('never stores a password in clear for want of the key', () => {
    expect(() => protectSecret(CLEAR)).toThrow(KEY_MISSING)
  })

  it('loads the key from the native side once', async () => {
    const invoke = vi.fn(async () => Array.from(KEY))
    window.__ipc = { invoke, listen: vi.fn() }
    await loadSecretKey()
    await loadSecretKey()
    expect(invoke).toHaveBeenCalledTimes(1)
    expect(invoke).toHaveBeenCalledWith('secret:get_key', {})
    expect(restoreSecret(STORED)).toBe(CLEAR)
  })
})
