#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/asset_table.h"

namespace lanvora::tools {

// A perfect-hash index over a set of distinct keys, for framework::PhfMap's look-up.
struct PhfIndex {
  std::uint64_t hash_key = 0;
  std::vector<framework::Displacement> displacements;  // one pair per bucket
  std::vector<std::size_t> slots;                      // slots[s] = index of the key placed in slot s
};

// Searches hash keys (a fixed sequence, so builds are reproducible) until every bucket finds a
// displacement pair that sends its keys to free slots. Nothing only when keys repeat.
std::optional<PhfIndex> build_phf_index(const std::vector<std::string>& keys);

}  // namespace lanvora::tools
