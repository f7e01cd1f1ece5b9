#pragma once
// The Encoding Standard's indexes, as the legacy decoders read them. The tables are generated at
// build time (tools/gen_encoding_indexes) from the index files in third_party/encoding-standard.
#include <cstdint>

namespace lanvora::util::encoding_index {

// An index from pointer 0 up: the code point of each pointer, 0 where the index has none. Code
// points are stored in 16 bits; an index that reaches beyond the Basic Multilingual Plane (only
// Big5's, into plane 2) marks those pointers in a bit set. Single-byte indexes hold all 128
// pointers, so a byte's look-up needs no bounds test.
struct PointerIndex {
  std::uint32_t size;
  const char16_t* code_points;
  const std::uint8_t* plane2;  // null when every code point lies in the first plane

  // The code point of `pointer`, or 0 when the index has none.
  char32_t operator[](std::uint32_t pointer) const {
    if (pointer >= size) return 0;
    const char32_t low = code_points[pointer];
    if (plane2 && (plane2[pointer >> 3] >> (pointer & 7) & 1)) return 0x20000 + low;
    return low;
  }
};

// One line of the gb18030 ranges index: from `pointer` on, code points run on from `code_point`.
struct Gb18030Range {
  std::uint32_t pointer;
  std::uint32_t code_point;
};

extern const PointerIndex big5, euc_kr, gb18030, jis0208, jis0212;
extern const PointerIndex ibm866, iso_8859_2, iso_8859_3, iso_8859_4, iso_8859_5, iso_8859_6, iso_8859_7,
    iso_8859_8, iso_8859_10, iso_8859_13, iso_8859_14, iso_8859_15, iso_8859_16, koi8_r, koi8_u, macintosh,
    windows_874, windows_1250, windows_1251, windows_1252, windows_1253, windows_1254, windows_1255,
    windows_1256, windows_1257, windows_1258, x_mac_cyrillic;

// Sorted by pointer.
extern const Gb18030Range gb18030_ranges[];
extern const std::uint32_t gb18030_ranges_size;

}  // namespace lanvora::util::encoding_index
