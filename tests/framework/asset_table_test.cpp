/*
 * Tests the embedded asset table and what it is built from. It checks a 128-bit SipHash-1-3
 * against fixed vectors and how that hash splits into one bucket value and two slot values. It
 * checks that the index builder gives each key a distinct slot, and that the table generated from
 * the fixture folder finds every entry in its own slot and decompresses it to the fixture's bytes.
 * Later tests cover byte-exact key matching, the order and values of CSP hashes, corrupt Brotli
 * streams, and the generator's failure on unusable input folders.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <unistd.h>

#include "framework/embedded_assets.h"
#include "phf_builder.h"
#include "support/file_io.h"

namespace fs = std::filesystem;
using namespace lanvora::framework;

namespace {

using lanvora::testing::read_file;

// Every file of the fixture folder, by URL path.
std::map<std::string, std::string> fixture_files() {
  std::map<std::string, std::string> out;
  // Keys are "/" plus the path relative to the fixture root with forward slashes, so
  // FIXTURE_UI_DIR/__lanvora/a.js becomes "/__lanvora/a.js", the same form the table uses for its
  // keys.
  for (const auto& e : fs::recursive_directory_iterator(FIXTURE_UI_DIR))
    if (e.is_regular_file()) out["/" + fs::relative(e.path(), FIXTURE_UI_DIR).generic_string()] = read_file(e.path());
  return out;
}

// Gives a CSP source expression: the SHA-256 digest of the bytes, base64-encoded and wrapped as
// 'sha256-…' in single quotes, the form the table's hashes are compared against.
std::string sha256_source(std::string_view bytes) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_sha256(), nullptr);
  // A 32-byte SHA-256 digest encodes to 44 base64 characters plus the NUL that EVP_EncodeBlock
  // writes, so 64 bytes is enough; the returned length excludes the NUL.
  unsigned char b64[64];
  const int len = EVP_EncodeBlock(b64, d, static_cast<int>(n));
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(len)) + "'";
}

}  // namespace

// Vectors from tests/framework/siphash_ref.py, a separate implementation that first checks
// itself against the published SipHash-2-4 values.
TEST(SipHash13, MatchesReferenceVectors) {
  // One row per vector: the second key half (the first is passed as 0), the message, and the two
  // expected 64-bit halves of the result.
  struct Text {
    std::uint64_t k1;
    const char* msg;
    std::uint64_t h1, h2;
  };
  const Text texts[] = {
      {0x0000000000000000ULL, "", 0x2134935d61d9b40dULL, 0xb91c5ed031fb3303ULL},
      {0x0000000000000000ULL, "/index.html", 0xecabb3e71ab20ea2ULL, 0x79047665bb50211aULL},
      {0x0123456789abcdefULL, "/index.html", 0x1f0beca239ce646fULL, 0x50d1a7d8ddc964b6ULL},
      {0xffffffffffffffffULL, "/__lanvora/builds/latest.json", 0x9feead10d8f36e9fULL, 0xd054123229c6bc3bULL},
  };
  for (const auto& t : texts) EXPECT_EQ(siphash13_128(0, t.k1, t.msg), (SipHash128{t.h1, t.h2})) << t.msg;

  // Counting bytes under the key 00..0f.
  struct Counting {
    std::size_t n;
    std::uint64_t h1, h2;
  };
  // Lengths around the 8-byte word boundary (7, 8, 9, 15, 16) exercise the handling of a partial
  // last word; 63 and 513 span many full words.
  const Counting counting[] = {
      {1, 0xa8edd36004376ffcULL, 0x63f02f2bcc73055eULL},   {7, 0xc3e0aaf223b98410ULL, 0x77ab4808c82e2fa6ULL},
      {8, 0xb4dae3d5e1fe12aaULL, 0x99c7f935ab164f72ULL},   {9, 0x9439f32c04b8dd81ULL, 0x427c1394000e72f4ULL},
      {15, 0x6c52bdb205557ec1ULL, 0x09017e1eeccd2129ULL},  {16, 0xeb8e511557d9a8d0ULL, 0x93179e3df8b013b5ULL},
      {63, 0x6f42fe4ee300584cULL, 0xad6052a70a6b9f07ULL},  {513, 0xa242773f202f6917ULL, 0x3415b356ce003e69ULL},
  };
  for (const auto& c : counting) {
    std::string msg;
    // Byte i is i mod 256, so the 513-byte message runs 0..255 twice and then a single 0.
    for (std::size_t i = 0; i < c.n; ++i) msg += static_cast<char>(i % 256);
    // The two key halves are the bytes 00..0f read as little-endian 64-bit words.
    EXPECT_EQ(siphash13_128(0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL, msg), (SipHash128{c.h1, c.h2}))
        << "length " << c.n;
  }
}

TEST(PhfLookup, BucketAndSlotFromTheHashHalves) {
  // h1 = 0x1f0beca239ce646f, h2 = 0x50d1a7d8ddc964b6 (vector above): g is h1's upper half, f1
  // its lower half, f2 h2's lower half.
  const PhfHashes h = phf_hashes(0x0123456789abcdefULL, "/index.html");
  EXPECT_EQ(h.g, 0x1f0beca2u);
  EXPECT_EQ(h.f1, 0x39ce646fu);
  EXPECT_EQ(h.f2, 0xddc964b6u);
  // The sum wraps at 32 bits before the modulo.
  for (const Displacement d : {Displacement{0, 0}, Displacement{7, 3}, Displacement{0xfffffff0u, 0xffffff00u}}) {
    // The sum is formed in 64 bits and cast to 32 bits, which is the 32-bit wrapped sum; with d =
    // {0xfffffff0, 0xffffff00} the wide sum passes 2^32, so phf_slot must wrap before taking the
    // remainder by 72.
    const std::uint64_t wide = d.d2 + std::uint64_t{h.f1} * d.d1 + h.f2;
    EXPECT_EQ(phf_slot(h, d, 72), static_cast<std::uint32_t>(wide) % 72) << d.d1;
  }
}

TEST(PhfBuilder, PlacesEveryKeyInItsOwnSlot) {
  // A fixed seed makes the random key names the same on every run.
  std::mt19937 rng(3);
  // Sizes cover a single key, counts either side of the 5-keys-per-bucket boundary, and larger
  // tables.
  for (std::size_t n : {1, 2, 5, 6, 72, 1000}) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < n; ++i) keys.push_back("/__lanvora/" + std::to_string(rng()) + ".js");
    const auto index = lanvora::tools::build_phf_index(keys);
    ASSERT_TRUE(index) << n;
    // One displacement pair per bucket of five keys, rounded up: 6 keys give 2 pairs and 72 keys
    // give 15.
    EXPECT_EQ(index->displacements.size(), (n + 4) / 5);
    ASSERT_EQ(index->slots.size(), n);
    // slots[s] names the key held in slot s; n distinct values among n slots show the slots are a
    // permutation of the key indices.
    EXPECT_EQ(std::set<std::size_t>(index->slots.begin(), index->slots.end()).size(), n);

    std::vector<PhfEntry<int>> entries;
    // Entries are laid out in slot order, each carrying its original key index as the value, so
    // each lookup below can be checked against the key asked for.
    for (std::size_t s = 0; s < n; ++s) entries.push_back({keys[index->slots[s]], static_cast<int>(index->slots[s])});
    const PhfMap<int> map{index->hash_key, index->displacements, entries};
    for (std::size_t k = 0; k < n; ++k) {
      const auto* e = map.find(keys[k]);
      ASSERT_NE(e, nullptr) << keys[k];
      EXPECT_EQ(e->value, static_cast<int>(k));
    }
    // Every hash lands on some slot, so a miss can only come from comparing the stored key with
    // the one asked for.
    EXPECT_EQ(map.find("/__lanvora/missing.js"), nullptr);
  }
}

TEST(PhfBuilder, EmptyAndRepeatedKeys) {
  // An empty key list is not an error: it yields an index with no displacement pairs.
  const auto empty = lanvora::tools::build_phf_index({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->displacements.empty());
  const PhfMap<int> map{};
  EXPECT_EQ(map.find("/index.html"), nullptr);  // no displacement pairs: nothing is present

  // A repeated key cannot get a slot of its own, so the builder returns an empty (false) result.
  EXPECT_FALSE(lanvora::tools::build_phf_index({"/a", "/b", "/a"}));
}

// The table generated at build time from tests/fixtures/ui_dist.
TEST(EmbeddedTable, EveryFileFoundInItsSlotAndDecompressesToItsSource) {
  const AssetTable& table = lanvora::embedded_assets();
  const auto files = fixture_files();
  // Equal counts, together with each entry being a fixture file and no key repeating, make keys
  // and fixture files match one to one.
  ASSERT_EQ(table.entries().size(), files.size());

  std::set<std::string_view> seen;
  for (const AssetEntry& e : table.entries()) {
    ASSERT_TRUE(files.count(std::string(e.key))) << e.key;
    EXPECT_TRUE(seen.insert(e.key).second) << e.key;
    // Pointer equality: find must return the address of this very entry, not a copy or another
    // entry with the same key.
    EXPECT_EQ(table.files.find(e.key), &e) << e.key;  // the look-up lands on this very slot
    // get decompresses the stored stream; find only gives the compressed bytes.
    const auto bytes = table.get(e.key);
    ASSERT_TRUE(bytes) << e.key;
    EXPECT_EQ(*bytes, files.at(std::string(e.key))) << e.key;
  }

  // The empty style sheet is a stream of its own that decodes to nothing; random bytes do not
  // shrink and take more than one 4096-byte input block.
  const auto* empty = table.files.find("/__lanvora/el-tooltip.css");
  ASSERT_NE(empty, nullptr);
  // An empty source compresses to a one-byte stream of its own.
  EXPECT_EQ(empty->value.size(), std::size_t{1});
  EXPECT_EQ(table.get("/__lanvora/el-tooltip.css"), std::string());
  const auto* png = table.files.find("/default.png");
  ASSERT_NE(png, nullptr);
  EXPECT_GT(png->value.size(), std::size_t{9008});
}

TEST(EmbeddedTable, KeysAreComparedByteForByte) {
  const AssetTable& table = lanvora::embedded_assets();
  // Near misses: a case change, an absent file, a missing leading slash, a bare prefix, a trailing
  // slash, and the empty and root paths.
  for (const char* miss : {"/INDEX.html", "/__lanvora/b.js", "index.html", "__lanvora/a.js", "/__lanvora/",
                           "/__lanvora", "", "/", "/index.html/"}) {
    EXPECT_EQ(table.files.find(miss), nullptr) << miss;
    EXPECT_FALSE(table.get(miss)) << miss;
  }
  // The 12-byte view ends in a NUL after "/index.html", so a match that stopped at the NUL or
  // compared only a prefix would wrongly succeed.
  EXPECT_FALSE(table.get(std::string_view("/index.html\0", 12)));
}

TEST(EmbeddedTable, ScriptHashesSortedByNameWithoutCase) {
  const AssetTable& table = lanvora::embedded_assets();
  const auto files = fixture_files();
  // A case-insensitive sort gives a, B, c, Entry; a byte-wise sort would put B and Entry before a.
  const std::vector<std::string> order = {"/__lanvora/a.js", "/__lanvora/B.js", "/__lanvora/c.js",
                                          "/__lanvora/Entry.js"};
  ASSERT_EQ(table.script_hashes.size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(table.script_hashes[i].kind, CspHashKind::Script);
    EXPECT_EQ(table.script_hashes[i].value, sha256_source(files.at(order[i]))) << order[i];
  }
}

TEST(EmbeddedTable, DocumentHashesAreTheInlineBootScriptOnly) {
  const AssetTable& table = lanvora::embedded_assets();
  const auto files = fixture_files();
  for (const char* doc : {"/index.html", "/200.html"}) {
    const std::string& html = files.at(doc);
    // The last "<script>" is taken, and 8 skips that tag's length; the boot text runs from there
    // to the last "</script>".
    const std::size_t open = html.rfind("<script>") + 8;
    const std::string boot = html.substr(open, html.rfind("</script>") - open);
    // Confirms the slice really is the boot script before its hash is compared.
    ASSERT_NE(boot.find("window.__NUXT__"), std::string::npos);

    const auto hashes = table.csp_hashes(doc);
    // The list is all script hashes followed by one hash for the document's inline script.
    ASSERT_EQ(hashes.size(), table.script_hashes.size() + 1) << doc;  // the JSON blocks add nothing
    EXPECT_EQ(hashes.back().value, sha256_source(boot)) << doc;
  }
  // A document without inline scripts, and files that are no documents: the script hashes alone.
  for (const char* path : {"/docs/index.html", "/default.png", "/nope"})
    EXPECT_EQ(table.csp_hashes(path).size(), table.script_hashes.size()) << path;
}

TEST(EmbeddedTable, CorruptStreamGivesNothing) {
  const AssetTable& fixture = lanvora::embedded_assets();
  // A real compressed stream from the fixture table is the source of the truncated case.
  const std::string_view good = fixture.files.find("/__lanvora/a.js")->value;
  const std::string truncated(good.substr(0, good.size() / 2));
  const std::string garbage = "\xff\xff\xff\xff not brotli";
  const AssetEntry entries[] = {{"/t.js", truncated}, {"/g.js", garbage}};
  const auto index = lanvora::tools::build_phf_index({"/t.js", "/g.js"});
  ASSERT_TRUE(index);
  // Entries are placed in the order the builder's slots require, as the PhfMap needs.
  const AssetEntry slotted[] = {entries[index->slots[0]], entries[index->slots[1]]};
  // The table is built from the hand-made map with its two other members empty.
  const AssetTable table{{index->hash_key, index->displacements, slotted}, {}, {}};
  // The key is found, so a failed get below comes from decompression, not from lookup.
  ASSERT_NE(table.files.find("/t.js"), nullptr);
  EXPECT_FALSE(table.get("/t.js"));
  EXPECT_FALSE(table.get("/g.js"));
  // An empty input is not a complete Brotli stream and decompresses to nothing.
  EXPECT_FALSE(brotli_decompress(""));
}

TEST(AssetGenerator, FailsClearlyWithoutTheBuiltInterface) {
  // The process id in the folder name keeps test runs on the same machine from sharing a folder.
  const fs::path dir = fs::temp_directory_path() / ("asset_gen_" + std::to_string(::getpid()));
  fs::create_directories(dir / "empty");
  // The "empty" folder holds only a one-byte app.js; "missing" is never created.
  std::ofstream(dir / "empty" / "app.js") << "1";
  for (const fs::path& in : {dir / "missing", dir / "empty"}) {
    const fs::path out = dir / "out.cpp";
    // Each path is wrapped in single quotes for the shell, and standard error goes to a file so
    // its message can be checked.
    const std::string cmd = std::string("'") + GEN_ASSET_TABLE + "' '" + in.string() + "' '" + out.string() +
                            "' 2>'" + (dir / "err").string() + "'";
    EXPECT_NE(std::system(cmd.c_str()), 0) << in;
    // A failed run must leave no partial output file behind.
    EXPECT_FALSE(fs::exists(out)) << in;
    EXPECT_NE(read_file(dir / "err").find("build the interface first"), std::string::npos) << in;
  }
  fs::remove_all(dir);
}
