/*
 * Decodes EUC-KR: lead 0x81–0xFE with trail 0x41–0xFE gives pointer (lead - 0x81) * 190 + trail -
 * 0x41, so 0xB0 0xA1 gives 47 * 190 + 96 = 9026.
 */
#include "util/legacy_decoders.h"

namespace lanvora::util {

char* decode_euc_kr(std::string_view bytes, char* out) {
  return decode_ascii_compatible(bytes, out, [](Utf8Writer& w, const unsigned char* in, const unsigned char* end) {
    const unsigned char lead = *in;
    if (lead == 0x80 || lead == 0xFF) return lone_error(w, in);
    if (cut_off(w, in, end, 2)) return end;
    const unsigned char trail = in[1];
    return finish_pair(w, in, in_range(trail, 0x41, 0xFE) ? encoding_index::euc_kr[(lead - 0x81) * 190 + trail - 0x41] : 0);
  });
}

}  // namespace lanvora::util
