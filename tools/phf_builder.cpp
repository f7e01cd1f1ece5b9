/*
 * Builds a minimal perfect-hash index by displacement. Keys are hashed with a candidate hash key
 * and grouped into buckets of about five by g. Each bucket, largest first, searches for a
 * displacement pair (d1, d2) that sends all its keys to slots no other key holds, among n slots
 * for n keys. build_phf_index tries hash keys from a fixed splitmix64 sequence until one attempt
 * places every bucket.
 */
#include "phf_builder.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace lanvora::tools {
namespace {

constexpr std::size_t kKeysPerBucket = 5;
constexpr int kMaxHashKeys = 1 << 16;

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// One attempt with a given hash key; nothing when some bucket finds no free placement.
std::optional<PhfIndex> try_hash_key(std::uint64_t hash_key, const std::vector<std::string>& keys) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  // Rounds up, so for example 12 keys give (12 + 4) / 5 = 3 buckets.
  const std::size_t bucket_count = (keys.size() + kKeysPerBucket - 1) / kKeysPerBucket;

  std::vector<framework::PhfHashes> hashes;
  hashes.reserve(n);
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t k = 0; k < n; ++k) {
    hashes.push_back(framework::phf_hashes(hash_key, keys[k]));
    buckets[hashes.back().g % bucket_count].push_back(k);
  }
  // Largest buckets first, while the slots are still free.
  std::vector<std::size_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  PhfIndex index{hash_key, std::vector<framework::Displacement>(bucket_count), {}};
  constexpr std::size_t kFree = static_cast<std::size_t>(-1);
  std::vector<std::size_t> slot_key(n, kFree);
  // Stamped with the attempt number, so it needs no clearing between tries; it catches two keys of
  // one bucket landing on the same slot.
  std::vector<std::uint64_t> try_mark(n, 0);  // slot taken within the current try
  std::uint64_t attempt = 0;
  std::vector<std::uint32_t> placed;

  for (std::size_t b : order) {
    if (buckets[b].empty()) continue;
    bool done = false;
    // Each of d1 and d2 runs from 0 to n - 1, so a bucket gets up to n * n pairs before this hash
    // key is abandoned.
    for (std::uint32_t d1 = 0; d1 < n && !done; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !done; ++d2) {
        ++attempt;
        placed.clear();
        bool ok = true;
        for (std::size_t k : buckets[b]) {
          const std::uint32_t s = framework::phf_slot(hashes[k], {d1, d2}, n);
          if (slot_key[s] != kFree || try_mark[s] == attempt) {
            ok = false;
            break;
          }
          try_mark[s] = attempt;
          placed.push_back(s);
        }
        if (!ok) continue;
        // Slots are claimed only once the whole bucket fits, so a rejected pair leaves no trace.
        for (std::size_t i = 0; i < placed.size(); ++i) slot_key[placed[i]] = buckets[b][i];
        index.displacements[b] = {d1, d2};
        done = true;
      }
    }
    if (!done) return std::nullopt;
  }
  index.slots = std::move(slot_key);
  return index;
}

}  // namespace

std::optional<PhfIndex> build_phf_index(const std::vector<std::string>& keys) {
  // An empty key list needs no search and gets an empty index with hash key 0.
  if (keys.empty()) return PhfIndex{};
  // Duplicate keys can never land in separate slots, so they are rejected before any search.
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) return std::nullopt;
  // A fixed seed makes the same keys yield the same index on every build.
  std::uint64_t state = 0x6c616e766f7261ULL;
  for (int i = 0; i < kMaxHashKeys; ++i)
    if (auto index = try_hash_key(splitmix64(state), keys)) return index;
  return std::nullopt;
}

}  // namespace lanvora::tools
