#pragma once
#include <cstdint>
#include <string_view>

namespace lanvora::framework {

// 128-bit result of SipHash: h1 is the first 64-bit half produced, h2 the second.
struct SipHash128 {
  std::uint64_t h1;
  std::uint64_t h2;
  bool operator==(const SipHash128&) const = default;
};

// SipHash-1-3 (one compression round, three finalization rounds) in its 128-bit form, over the
// bytes of `data` as one message, with key halves k0 and k1.
SipHash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::string_view data);

}  // namespace lanvora::framework
