// Every pointer of every index, decoded through the public decoder from the bytes that stand for
// it, against the index file itself; pointers an index lacks give U+FFFD, and an ASCII byte that
// ended the sequence is then read again.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "util/text_encoding.h"
#include "util/utf8.h"

namespace lanvora::util {
namespace {

using Index = std::map<std::uint32_t, char32_t>;

// Reads lines of the form pointer, tab, code point, skipping empty lines and lines starting with
// '#'; the pointer is decimal and the code point hex, and stoul with base 16 stops at the first
// non-hex character, so text after the code point is ignored.
Index read_index(const std::string& name) {
  std::ifstream in(std::string(LANVORA_ENCODING_INDEX_DIR) + "/index-" + name + ".txt");
  // EXPECT rather than ASSERT: a missing file yields an empty index, which the check at the end
  // reports.
  EXPECT_TRUE(in) << name;
  Index index;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    // A pointer listed twice keeps the code point of its last line.
    index[static_cast<std::uint32_t>(std::stoul(line.substr(0, tab)))] =
        static_cast<char32_t>(std::stoul(line.substr(tab + 1), nullptr, 16));
  }
  EXPECT_FALSE(index.empty()) << name;
  return index;
}

// Builds the expected UTF-8 text from code points with the decoder library's own encoder.
std::string utf8(std::initializer_list<char32_t> cps) {
  std::string out;
  for (char32_t cp : cps) append_utf8(out, cp);
  return out;
}

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// Gathers failing pointers and reports them in one failure from the destructor, so a broken table
// lists at most 20 pointers instead of failing thousands of times.
struct Mismatches {
  std::vector<std::string> seen;
  void check(const std::string& label, std::uint32_t pointer, const std::string& input, const std::string& want) {
    auto encoding = encoding_for_label(label);
    ASSERT_TRUE(encoding) << label;
    // The ASSERT returns only from check, so the caller's loop goes on; once 20 entries are
    // recorded, inputs are still decoded but further mismatches are dropped.
    if (decode_text(input, *encoding) == want || seen.size() >= 20) return;
    seen.push_back(label + " pointer " + std::to_string(pointer));
  }
  ~Mismatches() {
    std::string all;
    for (const auto& s : seen) all += s + "\n";
    EXPECT_TRUE(seen.empty()) << "first mismatches:\n" << all;
  }
};

// A two-byte pointer's bytes: (pointer / per_lead) + lead_base, then a trail from the pointer's
// remainder, where trails below `gap` take `low_base` and the rest `high_base`.
struct PairScheme {
  std::uint32_t per_lead;
  int lead_base;
  int gap;
  int low_base;
  int high_base;
  // Example with the gb18030 scheme {190, 0x81, 0x3F, 0x40, 0x41}: pointer 253 gives remainder 63,
  // not below 0x3F, so trail 63 + 0x41 = 0x80 and lead 1 + 0x81 = 0x82; pointer 62 gives 81 7E, so
  // the trail skips 0x7F.
  std::string of(std::uint32_t pointer) const {
    const int t = static_cast<int>(pointer % per_lead);
    return bytes({static_cast<int>(pointer / per_lead) + lead_base, t < gap ? t + low_base : t + high_base});
  }
};

// Decodes every pointer from 0 to `count` - 1; where the index lacks one, U+FFFD and, when
// `push_back` holds, the ASCII byte that ended the sequence.
void check_pointers(const std::string& label, const Index& index, std::uint32_t count,
                    const std::function<std::string(std::uint32_t)>& bytes_of,
                    const std::function<std::string(std::uint32_t, char32_t)>& want_of = nullptr,
                    bool push_back = true) {
  // One Mismatches per call, so its destructor reports once for each label checked.
  Mismatches m;
  for (std::uint32_t p = 0; p < count; ++p) {
    const std::string input = bytes_of(p);
    const auto it = index.find(p);
    // want_of gets 0 for a pointer the index lacks; an empty result falls back to the index rule
    // below.
    std::string want = want_of ? want_of(p, it == index.end() ? 0 : it->second) : "";
    if (want.empty()) {
      if (it != index.end()) {
        want = utf8({it->second});
      } else {
        want = utf8({kReplacementCharacter});
        // When the failing sequence ends in an ASCII byte, the decoder reads that byte again, so
        // it follows the replacement.
        if (push_back && static_cast<unsigned char>(input.back()) < 0x80) want += input.back();
      }
    }
    m.check(label, p, input, want);
  }
}

// Pointer p stands for the single byte 0x80 + p, so 128 pointers cover 0x80 through 0xFF.
TEST(EncodingIndexes, SingleByteEncodingsDecodeEveryByte) {
  const std::map<std::string, std::string> index_of_label = {
      {"ibm866", "ibm866"}, {"iso-8859-2", "iso-8859-2"}, {"iso-8859-3", "iso-8859-3"},
      {"iso-8859-4", "iso-8859-4"}, {"iso-8859-5", "iso-8859-5"}, {"iso-8859-6", "iso-8859-6"},
      {"iso-8859-7", "iso-8859-7"}, {"iso-8859-8", "iso-8859-8"}, {"iso-8859-8-i", "iso-8859-8"},
      {"iso-8859-10", "iso-8859-10"}, {"iso-8859-13", "iso-8859-13"}, {"iso-8859-14", "iso-8859-14"},
      {"iso-8859-15", "iso-8859-15"}, {"iso-8859-16", "iso-8859-16"}, {"koi8-r", "koi8-r"},
      {"koi8-u", "koi8-u"}, {"macintosh", "macintosh"}, {"windows-874", "windows-874"},
      {"windows-1250", "windows-1250"}, {"windows-1251", "windows-1251"}, {"windows-1252", "windows-1252"},
      {"windows-1253", "windows-1253"}, {"windows-1254", "windows-1254"}, {"windows-1255", "windows-1255"},
      {"windows-1256", "windows-1256"}, {"windows-1257", "windows-1257"}, {"windows-1258", "windows-1258"},
      {"x-mac-cyrillic", "x-mac-cyrillic"},
  };
  // The iso-8859-8-i label is checked against the iso-8859-8 index.
  for (const auto& [label, name] : index_of_label)
    check_pointers(label, read_index(name), 128, [](std::uint32_t p) { return bytes({static_cast<int>(p) + 0x80}); });
}

TEST(EncodingIndexes, Gb18030TwoBytePointers) {
  // Leads run 0x81 to 0xFE (126 of them) with 190 trails each: 0x40 to 0x7E, then 0x80 to 0xFE,
  // since 189 + 0x41 = 0xFE.
  const PairScheme gb{190, 0x81, 0x3F, 0x40, 0x41};
  const Index index = read_index("gb18030");
  // Both labels are checked against the same gb18030 index.
  for (const char* label : {"gb18030", "gbk"})
    check_pointers(label, index, 126 * 190, [&](std::uint32_t p) { return gb.of(p); });
}

// The four-byte space: each range's first pointer and the last pointer before the next range,
// and the bounds the ranges' algorithm sets around them.
TEST(EncodingIndexes, Gb18030RangesPointers) {
  // Splits a pointer into four digits in bases 10, 126 and 10 under a free first byte; 0 gives 81
  // 30 81 30, 12599 gives 81 39 FE 39, and 1237575 gives E3 32 9A 35.
  auto four_bytes = [](std::uint32_t p) {
    return bytes({static_cast<int>(p / 12600) + 0x81, static_cast<int>(p / 1260 % 10) + 0x30,
                  static_cast<int>(p / 10 % 126) + 0x81, static_cast<int>(p % 10) + 0x30});
  };
  const Index ranges = read_index("gb18030-ranges");
  Mismatches m;
  for (auto it = ranges.begin(); it != ranges.end(); ++it) {
    const auto next = std::next(it);
    // A range covers pointers up to one before the next range's first pointer; the last range runs
    // to 1237575.
    const std::uint32_t last = next == ranges.end() ? 1237575 : next->first - 1;
    // A range's first pointer maps to its listed code point, and each later pointer adds its
    // distance from that first pointer.
    m.check("gb18030", it->first, four_bytes(it->first), utf8({it->second}));
    if (it->first == 39394) continue;  // the range before the gap ends at 39419, checked below
    // Pointer 7457 is left out of the range arithmetic and checked below against its own fixed
    // value.
    if (last != 7457) m.check("gb18030", last, four_bytes(last), utf8({it->second + last - it->first}));
  }
  // Fixed expected values for the three pointers that the loop skips or that end the last range.
  m.check("gb18030", 39419, four_bytes(39419), utf8({0xFFFF}));
  m.check("gb18030", 7457, four_bytes(7457), utf8({0xE7C7}));
  m.check("gb18030", 1237575, four_bytes(1237575), utf8({0x10FFFF}));
  // Pointers in the gap after 39419 and past 1237575 each give one replacement.
  for (std::uint32_t unassigned : {39420u, 100000u, 188999u, 1237576u})
    m.check("gb18030", unassigned, four_bytes(unassigned), utf8({kReplacementCharacter}));
}

TEST(EncodingIndexes, Big5Pointers) {
  // Trails below 0x3F take 0x40 to 0x7E; the rest start at 63 + 0x62 = 0xA1 and end at 156 + 0x62
  // = 0xFE.
  const PairScheme big5{157, 0x81, 0x3F, 0x40, 0x62};
  // These four pointers decode to two code points each, which one index line cannot express; every
  // other pointer falls back to the index.
  const std::map<std::uint32_t, std::string> pairs = {
      {1133, utf8({0x00CA, 0x0304})}, {1135, utf8({0x00CA, 0x030C})},
      {1164, utf8({0x00EA, 0x0304})}, {1166, utf8({0x00EA, 0x030C})}};
  check_pointers("big5", read_index("big5"), 126 * 157, [&](std::uint32_t p) { return big5.of(p); },
                 [&](std::uint32_t p, char32_t) {
                   auto it = pairs.find(p);
                   return it == pairs.end() ? std::string() : it->second;
                 });
}

TEST(EncodingIndexes, EucKrPointers) {
  // gap equals per_lead, so every trail is remainder + 0x41, from 0x41 to 0xFE.
  const PairScheme kr{190, 0x81, 190, 0x41, 0x41};
  check_pointers("euc-kr", read_index("euc-kr"), 126 * 190, [&](std::uint32_t p) { return kr.of(p); });
}

TEST(EncodingIndexes, Jis0208ThroughEveryJapaneseDecoder) {
  const Index index = read_index("jis0208");
  // Leads and trails both run from 0xA1 to 0xFE, 94 each.
  const PairScheme euc{94, 0xA1, 94, 0xA1, 0xA1};
  check_pointers("euc-jp", index, 94 * 94, [&](std::uint32_t p) { return euc.of(p); });
  const PairScheme iso{94, 0x21, 94, 0x21, 0x21};
  // Each pair follows the escape into the two-byte set; push_back is off because in that state a
  // failed byte is not read again, as Iso2022JpStates shows.
  check_pointers("iso-2022-jp", index, 94 * 94, [&](std::uint32_t p) { return "\x1B$B" + iso.of(p); }, nullptr,
                 /*push_back=*/false);
  // Shift_JIS leads skip 0xA0..0xDF; its pointers 8836..10715 are Windows' user-defined area.
  const PairScheme sjis{188, 0x81, 0x3F, 0x40, 0x41};
  // 60 leads: 31 from 0x81 to 0x9F and 29 from 0xE0 to 0xFC after the shift below.
  check_pointers("shift_jis", index, 60 * 188,
                 [&](std::uint32_t p) {
                   std::string b = sjis.of(p);
                   // For example pointer 5828 = 31 × 188 gives lead 0xA0, which moves to 0xE0.
                   if (static_cast<unsigned char>(b[0]) >= 0xA0) b[0] = static_cast<char>(b[0] + 0x40);
                   return b;
                 },
                 [](std::uint32_t p, char32_t) {
                   // Pointer p in that range expects U+E000 + (p − 8836); 8836 gives lead 0xB0
                   // shifted to 0xF0 and trail 0x40, the F0 40 case in LegacyDecoders.
                   return p >= 8836 && p <= 10715 ? utf8({0xE000 - 8836 + p}) : std::string();
                 });
}

TEST(EncodingIndexes, Jis0212ThroughEucJp) {
  const PairScheme euc{94, 0xA1, 94, 0xA1, 0xA1};
  // The 0x8F prefix selects the second table, with the same lead and trail layout as jis0208 in
  // euc-jp.
  check_pointers("euc-jp", read_index("jis0212"), 94 * 94, [&](std::uint32_t p) { return "\x8F" + euc.of(p); });
}

}  // namespace
}  // namespace lanvora::util
