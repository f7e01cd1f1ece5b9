import { describe, expect, it } from 'vitest'
import { aesGcmDecrypt, aesGcmEncrypt } from '~/core/aesGcm'

const hex = (s: string) => Uint8Array.from(s.match(/../g) ?? [], b => parseInt(b, 16))
const toHex = (b: Uint8Array) => Array.from(b, x => x.toString(16).padStart(2, '0')).join('')

// The AES-256 cases of the published GCM test vectors, as OpenSSL computes them.
const K = hex('feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308')
const IV = hex('cafebabefacedbaddecaf888')
const P = hex(
  'd9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255',
)
const cases = [
  { name: 'empty text, zero key', key: new Uint8Array(32), iv: new Uint8Array(12), p: new Uint8Array(), aad: new Uint8Array(),
    sealed: '530f8afbc74536b9a963b4f1c4cb738b' },
  { name: 'four blocks', key: K, iv: IV, p: P, aad: new Uint8Array(),
    sealed: '522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015adb094dac5d93471bdec1a502270e3cc6c' },
  { name: 'partial block with associated data', key: K, iv: IV, p: P.subarray(0, 60), aad: hex('feedfacedeadbeeffeedfacedeadbeefabaddad2'),
    sealed: '522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f66276fc6ece0f4e1768cddf8853bb2d551b' },
]

describe('AES-256-GCM', () => {
  it.each(cases)('$name: matches the reference and opens again', ({ key, iv, p, aad, sealed }) => {
    expect(toHex(aesGcmEncrypt(key, iv, p, aad))).toBe(sealed)
    expect(toHex(aesGcmDecrypt(key, iv, hex(sealed), aad)!)).toBe(toHex(p))
  })

  it('refuses altered data, another key and a short text', () => {
    const sealed = aesGcmEncrypt(K, IV, P)
    const altered = Uint8Array.from(sealed)
    altered[3]! ^= 1
    expect(aesGcmDecrypt(K, IV, altered)).toBeNull()
    const otherKey = Uint8Array.from(K)
    otherKey[31]! ^= 0x80
    expect(aesGcmDecrypt(otherKey, IV, sealed)).toBeNull()
    expect(aesGcmDecrypt(K, IV, sealed.subarray(0, 15))).toBeNull()
  })
})
