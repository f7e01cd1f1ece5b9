#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/siphash13.h"

namespace lanvora::framework {

// The embedded interface files: a table in constant data, generated at build time
// (tools/gen_asset_table), whose strings all reference that data in place.

enum class CspHashKind { Script };

// A content-security hash source as a policy writes it: 'sha256-<base64>'.
struct CspHash {
  CspHashKind kind;
  std::string_view value;
};

struct Displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

template <class V>
struct PhfEntry {
  std::string_view key;
  V value;
};

// The three numbers a key contributes to its slot.
struct PhfHashes {
  std::uint32_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

inline PhfHashes phf_hashes(std::uint64_t hash_key, std::string_view key) {
  const SipHash128 h = siphash13_128(0, hash_key, key);
  return {static_cast<std::uint32_t>(h.h1 >> 32), static_cast<std::uint32_t>(h.h1),
          static_cast<std::uint32_t>(h.h2)};
}

// Slot of a key whose bucket holds the pair d; the arithmetic wraps at 32 bits on purpose.
inline std::uint32_t phf_slot(const PhfHashes& h, Displacement d, std::uint32_t entry_count) {
  return (d.d2 + h.f1 * d.d1 + h.f2) % entry_count;
}

// Perfect-hash map: every key of the table reaches its own slot, so a look-up is one hash and
// one key comparison, with no probing.
template <class V>
struct PhfMap {
  std::uint64_t hash_key = 0;
  std::span<const Displacement> displacements;
  std::span<const PhfEntry<V>> entries;

  const PhfEntry<V>* find(std::string_view key) const {
    if (displacements.empty() || entries.empty()) return nullptr;
    const PhfHashes h = phf_hashes(hash_key, key);
    const Displacement d = displacements[h.g % displacements.size()];
    const PhfEntry<V>& e = entries[phf_slot(h, d, static_cast<std::uint32_t>(entries.size()))];
    return e.key == key ? &e : nullptr;
  }
};

using AssetEntry = PhfEntry<std::string_view>;  // key: URL path; value: one Brotli stream

struct AssetTable {
  PhfMap<std::string_view> files;
  std::span<const CspHash> script_hashes;                // ordered by file name, case ignored
  PhfMap<std::span<const CspHash>> document_hashes;      // inline scripts of each HTML document

  // Does nothing: the table is ready as compiled. Kept for the asset-provider interface.
  void setup() const {}
  // The decompressed file at `path`; nothing when it is absent or its stream does not decode.
  std::optional<std::string> get(std::string_view path) const;
  // Every file in slot order, with its stored (compressed) bytes.
  std::span<const AssetEntry> entries() const { return files.entries; }
  // The script hashes, then the inline-script hashes of the document at `path` if it has any.
  std::vector<CspHash> csp_hashes(std::string_view path) const;
};

// Decodes one complete Brotli stream; nothing when it is corrupt or truncated.
std::optional<std::string> brotli_decompress(std::string_view stream);

}  // namespace lanvora::framework
