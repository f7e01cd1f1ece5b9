/*
 * Computes SipHash-1-3 in its 128-bit form. The key is mixed into four state words, and every
 * message word goes through one round. The state then yields two 64-bit halves from two successive
 * finalizations.
 */
#include "framework/siphash13.h"

#include <bit>

namespace lanvora::framework {
namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }

  std::uint64_t finish() {
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

std::uint64_t load_le(const unsigned char* p, std::size_t n) {
  std::uint64_t m = 0;
  // Little-endian: byte i lands in bits 8i to 8i+7, and fewer than 8 bytes leave the high bytes
  // zero.
  for (std::size_t i = 0; i < n; ++i) m |= std::uint64_t{p[i]} << (8 * i);
  return m;
}

}  // namespace

SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  s.v1 ^= 0xee;  // the 128-bit variant

  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  const std::size_t n = data.size();
  // The length rounded down to a multiple of 8; for 13 bytes this gives one whole block and a
  // 5-byte tail.
  const std::size_t whole = n & ~std::size_t{7};
  for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(p + i, 8));
  // Last block: the remaining bytes with the message length (mod 256) in the top byte.
  s.compress(load_le(p + whole, n - whole) | (std::uint64_t{n & 0xff} << 56));

  s.v2 ^= 0xee;
  const std::uint64_t h1 = s.finish();
  // The second half continues from the state left by the first finalization, not from a copy of
  // the earlier state.
  s.v1 ^= 0xdd;
  const std::uint64_t h2 = s.finish();
  return {h1, h2};
}

}  // namespace lanvora::framework
