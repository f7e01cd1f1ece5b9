#!/usr/bin/env python3
"""Reference SipHash-c-d, used to produce the SipHash-1-3-128 vectors of asset_tests.

Checks itself first against the SipHash-2-4 values published with the algorithm, then prints
the 1-3-128 vectors as C++ table rows: (k0, k1, message hex, h1, h2).
"""
M = (1 << 64) - 1


def rotl(x, b):
    return ((x << b) | (x >> (64 - b))) & M


def siphash(k0, k1, msg, c, d, out128):
    v0 = k0 ^ 0x736F6D6570736575
    v1 = k1 ^ 0x646F72616E646F6D
    v2 = k0 ^ 0x6C7967656E657261
    v3 = k1 ^ 0x7465646279746573
    if out128:
        v1 ^= 0xEE

    def rounds(n):
        nonlocal v0, v1, v2, v3
        for _ in range(n):
            v0 = (v0 + v1) & M; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32)
            v2 = (v2 + v3) & M; v3 = rotl(v3, 16); v3 ^= v2
            v0 = (v0 + v3) & M; v3 = rotl(v3, 21); v3 ^= v0
            v2 = (v2 + v1) & M; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32)

    tail = len(msg) % 8
    blocks = [int.from_bytes(msg[i:i + 8], "little") for i in range(0, len(msg) - tail, 8)]
    blocks.append(int.from_bytes(msg[len(msg) - tail:], "little") | ((len(msg) & 0xFF) << 56))
    for m in blocks:
        v3 ^= m
        rounds(c)
        v0 ^= m
    v2 ^= 0xEE if out128 else 0xFF
    rounds(d)
    h1 = v0 ^ v1 ^ v2 ^ v3
    if not out128:
        return h1
    v1 ^= 0xDD
    rounds(d)
    return h1, v0 ^ v1 ^ v2 ^ v3


key = bytes(range(16))
k0 = int.from_bytes(key[:8], "little")
k1 = int.from_bytes(key[8:], "little")
assert siphash(k0, k1, bytes(range(15)), 2, 4, False) == 0xA129CA6149BE45E5
assert siphash(k0, k1, b"", 2, 4, False) == 0x726FDB47DD0E0E31

# Text messages under chosen keys, then counting bytes (i mod 256) of several lengths under the
# key 00..0f: a length under, at and over one 8-byte block, and 513 (its top byte carries 1).
texts = [
    (0, 0, ""),
    (0, 0, "/index.html"),
    (0, 0x0123456789ABCDEF, "/index.html"),
    (0, 0xFFFFFFFFFFFFFFFF, "/__lanvora/builds/latest.json"),
]
for a, b, text in texts:  # k0 is always 0 here, as in the look-up
    h1, h2 = siphash(a, b, text.encode(), 1, 3, True)
    print(f'    {{0x{b:016x}ULL, "{text}", 0x{h1:016x}ULL, 0x{h2:016x}ULL}},')
for n in (1, 7, 8, 9, 15, 16, 63, 513):
    h1, h2 = siphash(k0, k1, bytes(i % 256 for i in range(n)), 1, 3, True)
    print(f'    {{{n}, 0x{h1:016x}ULL, 0x{h2:016x}ULL}},')
