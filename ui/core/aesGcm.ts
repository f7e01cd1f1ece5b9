// AES-256-GCM (NIST SP 800-38D) with a 96-bit nonce and a 128-bit tag, synchronous: the settings
// store protects and restores the room passwords while it serialises, where WebCrypto's promises
// cannot be awaited. Only short texts pass through it, so plain byte-wise code is fast enough.

const SBOX = new Uint8Array(256)

function xtime(a: number): number {
  return ((a << 1) ^ (a & 0x80 ? 0x1b : 0)) & 0xff
}

// The S-box from the multiplicative inverse in GF(2^8) followed by the affine map.
;(() => {
  let p = 1
  let q = 1
  do {
    p = p ^ xtime(p)
    q ^= q << 1
    q ^= q << 2
    q ^= q << 4
    q &= 0xff
    if (q & 0x80) q ^= 0x09
    const rot = (x: number, s: number) => ((x << s) | (x >> (8 - s))) & 0xff
    SBOX[p] = q ^ rot(q, 1) ^ rot(q, 2) ^ rot(q, 3) ^ rot(q, 4) ^ 0x63
  } while (p !== 1)
  SBOX[0] = 0x63
})()

/** The 15 round keys of an AES-256 key, 240 bytes. */
function expandKey(key: Uint8Array): Uint8Array {
  if (key.length !== 32) throw new Error('AES-256 needs a 32-byte key')
  const w = new Uint8Array(240)
  w.set(key)
  let rcon = 1
  for (let i = 32; i < 240; i += 4) {
    let t0 = w[i - 4]!, t1 = w[i - 3]!, t2 = w[i - 2]!, t3 = w[i - 1]!
    if (i % 32 === 0) {
      ;[t0, t1, t2, t3] = [SBOX[t1]! ^ rcon, SBOX[t2]!, SBOX[t3]!, SBOX[t0]!]
      rcon = xtime(rcon)
    } else if (i % 32 === 16) {
      ;[t0, t1, t2, t3] = [SBOX[t0]!, SBOX[t1]!, SBOX[t2]!, SBOX[t3]!]
    }
    w[i] = w[i - 32]! ^ t0
    w[i + 1] = w[i - 31]! ^ t1
    w[i + 2] = w[i - 30]! ^ t2
    w[i + 3] = w[i - 29]! ^ t3
  }
  return w
}

function encryptBlock(w: Uint8Array, input: Uint8Array): Uint8Array {
  const s = new Uint8Array(16)
  for (let i = 0; i < 16; i++) s[i] = input[i]! ^ w[i]!
  const t = new Uint8Array(16)
  for (let round = 1; round <= 14; round++) {
    // SubBytes and ShiftRows (state in columns: byte r + 4c is row r of column c).
    for (let c = 0; c < 4; c++)
      for (let r = 0; r < 4; r++) t[r + 4 * c] = SBOX[s[r + 4 * ((c + r) % 4)]!]!
    if (round < 14) {
      for (let c = 0; c < 4; c++) {
        const a0 = t[4 * c]!, a1 = t[4 * c + 1]!, a2 = t[4 * c + 2]!, a3 = t[4 * c + 3]!
        const all = a0 ^ a1 ^ a2 ^ a3
        s[4 * c] = a0 ^ all ^ xtime(a0 ^ a1)
        s[4 * c + 1] = a1 ^ all ^ xtime(a1 ^ a2)
        s[4 * c + 2] = a2 ^ all ^ xtime(a2 ^ a3)
        s[4 * c + 3] = a3 ^ all ^ xtime(a3 ^ a0)
      }
    } else {
      s.set(t)
    }
    for (let i = 0; i < 16; i++) s[i]! ^= w[16 * round + i]!
  }
  return s
}

/** X·Y in GCM's GF(2^128), blocks as 16 bytes, most significant bit first. */
function gfMultiply(x: Uint8Array, y: Uint8Array): Uint8Array {
  const z = new Uint8Array(16)
  const v = Uint8Array.from(y)
  for (let i = 0; i < 128; i++) {
    if (x[i >> 3]! & (0x80 >> (i & 7))) for (let k = 0; k < 16; k++) z[k]! ^= v[k]!
    const lsb = v[15]! & 1
    for (let k = 15; k > 0; k--) v[k] = (v[k]! >> 1) | ((v[k - 1]! & 1) << 7)
    v[0] = v[0]! >> 1
    if (lsb) v[0]! ^= 0xe1
  }
  return z
}

function ghash(h: Uint8Array, aad: Uint8Array, data: Uint8Array): Uint8Array {
  let y: Uint8Array = new Uint8Array(16)
  const absorb = (bytes: Uint8Array) => {
    for (let off = 0; off < bytes.length; off += 16) {
      const block = new Uint8Array(16)
      block.set(bytes.subarray(off, off + 16))
      for (let k = 0; k < 16; k++) block[k]! ^= y[k]!
      y = gfMultiply(block, h)
    }
  }
  absorb(aad)
  absorb(data)
  const lengths = new Uint8Array(16)
  const view = new DataView(lengths.buffer)
  // Bit lengths as 64-bit big-endian numbers; texts here stay far below 2^32 bits.
  view.setUint32(4, aad.length * 8)
  view.setUint32(12, data.length * 8)
  absorb(lengths)
  return y
}

function counterBlock(nonce: Uint8Array, counter: number): Uint8Array {
  const block = new Uint8Array(16)
  block.set(nonce)
  new DataView(block.buffer).setUint32(12, counter)
  return block
}

function ctr(w: Uint8Array, nonce: Uint8Array, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(data.length)
  for (let off = 0, counter = 2; off < data.length; off += 16, counter++) {
    const ks = encryptBlock(w, counterBlock(nonce, counter))
    for (let k = 0; k < 16 && off + k < data.length; k++) out[off + k] = data[off + k]! ^ ks[k]!
  }
  return out
}

function tagOf(w: Uint8Array, nonce: Uint8Array, aad: Uint8Array, ciphertext: Uint8Array): Uint8Array {
  const s = ghash(encryptBlock(w, new Uint8Array(16)), aad, ciphertext)
  const j0 = encryptBlock(w, counterBlock(nonce, 1))
  for (let k = 0; k < 16; k++) s[k]! ^= j0[k]!
  return s
}

function checkNonce(nonce: Uint8Array) {
  if (nonce.length !== 12) throw new Error('AES-GCM needs a 12-byte nonce')
}

/** The ciphertext followed by its 16-byte tag. */
export function aesGcmEncrypt(key: Uint8Array, nonce: Uint8Array, plaintext: Uint8Array, aad = new Uint8Array()): Uint8Array {
  checkNonce(nonce)
  const w = expandKey(key)
  const ciphertext = ctr(w, nonce, plaintext)
  const out = new Uint8Array(ciphertext.length + 16)
  out.set(ciphertext)
  out.set(tagOf(w, nonce, aad, ciphertext), ciphertext.length)
  return out
}

/** The plaintext, or null when the tag does not match (wrong key, altered data). */
export function aesGcmDecrypt(key: Uint8Array, nonce: Uint8Array, sealed: Uint8Array, aad = new Uint8Array()): Uint8Array | null {
  checkNonce(nonce)
  if (sealed.length < 16) return null
  const w = expandKey(key)
  const ciphertext = sealed.subarray(0, sealed.length - 16)
  const tag = tagOf(w, nonce, aad, ciphertext)
  let diff = 0
  for (let k = 0; k < 16; k++) diff |= tag[k]! ^ sealed[ciphertext.length + k]!
  return diff === 0 ? ctr(w, nonce, ciphertext) : null
}
