// Legacy text decoding throughput: about 4 MB of node-list-like JSON text per encoding (ASCII
// keys and figures around runs of Chinese or Japanese characters), decoded by our decoders and
// by the system's iconv in the same run, rounds alternating. Throughput is in MB (10^6 bytes) of
// encoded input per second; the figures are medians, the ratio the median of the rounds'
// ratios. Both sides produce a UTF-8 string of the whole text. Goal: ratio >= 1.0 for each.
#include <iconv.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "util/text_encoding.h"
#include "median.h"

namespace {

constexpr int kRounds = 9;
constexpr std::size_t kSize = 4'000'000;

struct Rng {
  std::uint64_t state;
  std::uint32_t below(std::uint32_t n) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state % n);
  }
};

// A character of the encoding, as its bytes.
using CharMaker = std::function<std::string(Rng&)>;

std::string pair(int lead, int trail) { return {static_cast<char>(lead), static_cast<char>(trail)}; }

// Frequent hanzi of GB 2312's first level.
std::string gbk_char(Rng& r) { return pair(0xB0 + r.below(0xD7 - 0xB0), 0xA1 + r.below(94)); }

// One character in ten is a four-byte one: Hangul and the like from the Basic Multilingual Plane
// (a range the system's tables hold whole), or from plane 2.
std::string gb18030_char(Rng& r) {
  if (r.below(10) != 0) return gbk_char(r);
  const std::uint32_t pointer = r.below(2) ? 19100 + r.below(33469 - 19100) : 189000 + 0x10000 + r.below(40000);
  return {static_cast<char>(0x81 + pointer / 12600), static_cast<char>(0x30 + pointer / 1260 % 10),
          static_cast<char>(0x81 + pointer / 10 % 126), static_cast<char>(0x30 + pointer % 10)};
}

// Big5's frequent hanzi.
std::string big5_char(Rng& r) {
  const std::uint32_t t = r.below(157);
  return pair(0xA4 + r.below(0xC6 - 0xA4), t < 63 ? 0x40 + t : 0xA1 + t - 63);
}

// JIS X 0208's first-level kanji, and hiragana.
std::string shift_jis_char(Rng& r) {
  if (r.below(3) == 0) return pair(0x82, 0x9F + r.below(83));
  const std::uint32_t t = r.below(188);
  return pair(0x89 + r.below(0x98 - 0x89), t < 63 ? 0x40 + t : 0x80 + t - 63);
}

std::string node_list_text(const CharMaker& make_char, std::uint64_t seed) {
  Rng r{seed};
  auto chars = [&](std::uint32_t min, std::uint32_t max) {
    std::string s;
    for (std::uint32_t n = min + r.below(max - min + 1); n > 0; --n) s += make_char(r);
    return s;
  };
  std::string out = "[";
  for (int id = 0; out.size() < kSize; ++id)
    out += "{\"id\":" + std::to_string(id) + ",\"name\":\"" + chars(2, 10) + "\",\"address\":\"10." +
           std::to_string(r.below(256)) + "." + std::to_string(r.below(256)) + ".1:11010\",\"note\":\"" +
           chars(8, 60) + "\",\"online\":" + (r.below(2) ? "true" : "false") + "},\n";
  return out + "]";
}

// The system's decoding of the whole text, or nothing when it reports an error.
bool iconv_decode(const char* name, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open("UTF-8", name);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.assign(in.size() * 3, '\0');
  char* src = const_cast<char*>(in.data());
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  const bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1) && src_left == 0;
  out.resize(out.size() - dst_left);
  iconv_close(cd);
  return ok;
}

}  // namespace

int main() {
  using lanvora::util::TextEncoding;
  struct Row {
    const char* name;
    TextEncoding encoding;
    const char* iconv_name;
    CharMaker make_char;
  };
  const std::vector<Row> rows = {{"GBK", TextEncoding::Gbk, "GBK", gbk_char},
                                 {"gb18030", TextEncoding::Gb18030, "GB18030", gb18030_char},
                                 {"Big5", TextEncoding::Big5, "BIG5-HKSCS", big5_char},
                                 {"Shift_JIS", TextEncoding::ShiftJis, "CP932", shift_jis_char}};
  std::printf("legacy text decoding, %.1f MB of node-list text per encoding, median of %d alternating rounds\n",
              kSize / 1e6, kRounds);
  std::printf("%-10s %11s   %-11s %9s %7s  %s\n", "encoding", "ours MB/s", "iconv", "MB/s", "ratio", "same text");
  std::string summary;
  int status = 0;
  for (const auto& row : rows) {
    const std::string text = node_list_text(row.make_char, 0x9E3779B97F4A7C15ull);
    std::string ours, theirs;
    if (!iconv_decode(row.iconv_name, text, theirs)) {
      std::fprintf(stderr, "%s: iconv could not decode the text\n", row.name);
      status = 1;
      continue;
    }
    std::vector<double> ours_s, theirs_s, ratios;
    for (int round = 0; round < kRounds; ++round) {
      auto start = std::chrono::steady_clock::now();
      ours = lanvora::util::decode_text(text, row.encoding);
      const double a = seconds_since(start);
      start = std::chrono::steady_clock::now();
      iconv_decode(row.iconv_name, text, theirs);
      const double b = seconds_since(start);
      ours_s.push_back(a);
      theirs_s.push_back(b);
      ratios.push_back(b / a);
    }
    const double mb = text.size() / 1e6;
    const double ratio = median(ratios);
    std::printf("%-10s %11.1f   %-11s %9.1f %6.2fx  %s\n", row.name, mb / median(ours_s), row.iconv_name,
                mb / median(theirs_s), ratio, ours == theirs ? "yes" : "no");
    char part[96];
    std::snprintf(part, sizeof part, "%s%s %.2fx", summary.empty() ? "" : ", ", row.name, ratio);
    summary += part;
  }
  std::printf("decode ratio ours/iconv (goal >= 1.0x each): %s\n", summary.c_str());
  return status;
}
