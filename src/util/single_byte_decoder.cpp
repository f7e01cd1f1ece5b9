/*
 * Decodes single-byte encodings. ASCII is copied; each byte from 0x80 up is one look-up at pointer
 * byte - 0x80, or for x-user-defined maps straight to U+F780 onward.
 */
#include "util/legacy_decoders.h"

namespace lanvora::util {

char* decode_single_byte(std::string_view bytes, const encoding_index::PointerIndex& index, char* out) {
  return decode_ascii_compatible(bytes, out, [&index](Utf8Writer& w, const unsigned char* in, const unsigned char*) {
    w.code_point_or_error(index.code_points[*in - 0x80]);
    return in + 1;
  });
}

char* decode_x_user_defined(std::string_view bytes, char* out) {
  return decode_ascii_compatible(bytes, out, [](Utf8Writer& w, const unsigned char* in, const unsigned char*) {
    w.code_point(0xF780 + *in - 0x80);
    return in + 1;
  });
}

}  // namespace lanvora::util
