// gb18030 (GBK's decoder too) and Big5. A restored byte is read again by stepping back to it.
#include <algorithm>

#include "util/legacy_decoders.h"

namespace lanvora::util {
namespace {

using encoding_index::Gb18030Range;

char32_t gb18030_ranges_code_point(std::uint32_t pointer) {
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  const Gb18030Range* first = encoding_index::gb18030_ranges;
  const Gb18030Range* last = first + encoding_index::gb18030_ranges_size;
  // The first range starts at pointer 0, so there is always one at or below.
  const Gb18030Range* range =
      std::upper_bound(first, last, pointer, [](std::uint32_t p, const Gb18030Range& r) { return p < r.pointer; }) - 1;
  return range->code_point + pointer - range->pointer;
}

}  // namespace

char* decode_gb18030(std::string_view bytes, char* out) {
  return decode_ascii_compatible(bytes, out, [](Utf8Writer& w, const unsigned char* in, const unsigned char* end) {
    const unsigned char first = *in;
    if (first == 0x80) {
      w.code_point(0x20AC);
      return in + 1;
    }
    if (first == 0xFF) return lone_error(w, in);
    if (cut_off(w, in, end, 2)) return end;
    const unsigned char second = in[1];
    if (in_range(second, 0x30, 0x39)) {
      // A four-byte sequence; where its third byte is no lead byte or its fourth no digit, the
      // bytes after the first are read again.
      if (cut_off(w, in, end, 3)) return end;
      const unsigned char third = in[2];
      if (!in_range(third, 0x81, 0xFE)) return lone_error(w, in);
      if (cut_off(w, in, end, 4)) return end;
      const unsigned char fourth = in[3];
      if (!in_range(fourth, 0x30, 0x39)) return lone_error(w, in);
      w.code_point_or_error(gb18030_ranges_code_point((first - 0x81) * (10 * 126 * 10) + (second - 0x30) * (10 * 126) +
                                                      (third - 0x81) * 10 + fourth - 0x30));
      return in + 4;
    }
    const bool trail = in_range(second, 0x40, 0x7E) || in_range(second, 0x80, 0xFE);
    return finish_pair(
        w, in, trail ? encoding_index::gb18030[(first - 0x81) * 190 + second - (second < 0x7F ? 0x40 : 0x41)] : 0);
  });
}

char* decode_big5(std::string_view bytes, char* out) {
  return decode_ascii_compatible(bytes, out, [](Utf8Writer& w, const unsigned char* in, const unsigned char* end) {
    const unsigned char lead = *in;
    if (lead == 0x80 || lead == 0xFF) return lone_error(w, in);
    if (cut_off(w, in, end, 2)) return end;
    const unsigned char trail = in[1];
    if (!(in_range(trail, 0x40, 0x7E) || in_range(trail, 0xA1, 0xFE))) return finish_pair(w, in, 0);
    const std::uint32_t pointer = (lead - 0x81) * 157 + trail - (trail < 0x7F ? 0x40 : 0x62);
    // Four pointers stand for a letter and a combining mark, which the index cannot hold.
    char32_t letter = 0, mark = 0;
    switch (pointer) {
      case 1133: letter = 0x00CA, mark = 0x0304; break;
      case 1135: letter = 0x00CA, mark = 0x030C; break;
      case 1164: letter = 0x00EA, mark = 0x0304; break;
      case 1166: letter = 0x00EA, mark = 0x030C; break;
      default: return finish_pair(w, in, encoding_index::big5[pointer]);
    }
    w.code_point(letter);
    w.code_point(mark);
    return in + 2;
  });
}

}  // namespace lanvora::util
