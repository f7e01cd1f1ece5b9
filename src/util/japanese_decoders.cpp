// EUC-JP, ISO-2022-JP and Shift_JIS. A restored byte is read again by stepping back to it.
#include <optional>

#include "util/legacy_decoders.h"

namespace lanvora::util {
namespace {

// Halfwidth katakana, the one-byte half of EUC-JP, Shift_JIS and ISO-2022-JP's katakana set.
constexpr char32_t kHalfwidthKatakana = 0xFF61;

}  // namespace

// A non-ASCII lead starts one of three forms: 0x8E with a halfwidth katakana byte, 0x8F with a JIS
// X 0212 pair, or two bytes 0xA1–0xFE from JIS X 0208; any other lead is a lone error.
char* decode_euc_jp(std::string_view bytes, char* out) {
  return decode_ascii_compatible(bytes, out, [](Utf8Writer& w, const unsigned char* in, const unsigned char* end) {
    const unsigned char lead = *in;
    if (!(lead == 0x8E || lead == 0x8F || in_range(lead, 0xA1, 0xFE))) return lone_error(w, in);
    if (cut_off(w, in, end, 2)) return end;
    const unsigned char second = in[1];
    if (lead == 0x8E && in_range(second, 0xA1, 0xDF)) {
      // For example, 0x8E 0xB1 gives 0xFF61 - 0xA1 + 0xB1 = U+FF71.
      w.code_point(kHalfwidthKatakana - 0xA1 + second);
      return in + 2;
    }
    if (lead == 0x8F && in_range(second, 0xA1, 0xFE)) {  // JIS X 0212: 0x8F, then a pair
      // Stepping past 0x8F lets finish_pair treat the next two bytes as an ordinary pair, so an
      // ASCII third byte after an error is read again from there.
      ++in;
      if (cut_off(w, in, end, 2)) return end;
      const unsigned char third = in[1];
      return finish_pair(w, in, in_range(third, 0xA1, 0xFE) ? encoding_index::jis0212[(second - 0xA1) * 94 + third - 0xA1] : 0);
    }
    const bool pair = in_range(lead, 0xA1, 0xFE) && in_range(second, 0xA1, 0xFE);
    // The pointer is row times 94 plus column, both counted from 0xA1: 0xB0 0xA1 gives 15 * 94 + 0
    // = 1410.
    return finish_pair(w, in, pair ? encoding_index::jis0208[(lead - 0xA1) * 94 + second - 0xA1] : 0);
  });
}

// 0x80 stays U+0080 and 0xA1–0xDF are single halfwidth katakana; leads 0x81–0x9F and 0xE0–0xFC
// start a pair.
char* decode_shift_jis(std::string_view bytes, char* out) {
  return decode_ascii_compatible(bytes, out, [](Utf8Writer& w, const unsigned char* in, const unsigned char* end) {
    const unsigned char lead = *in;
    if (lead == 0x80 || in_range(lead, 0xA1, 0xDF)) {
      w.code_point(lead == 0x80 ? 0x80 : kHalfwidthKatakana - 0xA1 + lead);
      return in + 1;
    }
    if (lead == 0xA0 || lead > 0xFC) return lone_error(w, in);
    if (cut_off(w, in, end, 2)) return end;
    const unsigned char trail = in[1];
    if (!(in_range(trail, 0x40, 0x7E) || in_range(trail, 0x80, 0xFC))) return finish_pair(w, in, 0);
    // The two lead runs form one sequence of rows with 188 trail values each, skipping 0x7F: 0x88
    // 0x9F gives (0x88 - 0x81) * 188 + 0x9F - 0x41 = 1316 + 94 = 1410.
    const std::uint32_t pointer = (lead - (lead < 0xA0 ? 0x81 : 0xC1)) * 188 + trail - (trail < 0x7F ? 0x40 : 0x41);
    // Windows' user-defined characters, kept in the Private Use Area.
    if (pointer >= 8836 && pointer <= 10715) return finish_pair(w, in, 0xE000 - 8836 + pointer);
    return finish_pair(w, in, encoding_index::jis0208[pointer]);
  });
}

// Uses a state machine with an explicit index instead of decode_ascii_compatible, because bytes
// below 0x80 mean different things in each state. output_state remembers the set to return to
// after a failed escape.
char* decode_iso_2022_jp(std::string_view bytes, char* out) {
  enum class State { Ascii, Roman, Katakana, LeadByte, TrailByte, EscapeStart, Escape };
  Utf8Writer w(out);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  State state = State::Ascii, output_state = State::Ascii;
  unsigned char lead = 0;
  // Whether the last thing read was an escape sequence: two in a row, with nothing between them,
  // are one error.
  bool output = false;
  std::size_t i = 0;
  for (;;) {
    // The end of input is fed through the states as a pseudo-byte, so a pending trail byte or
    // escape still gives its error before a character state returns.
    const bool at_end = i == n;
    const unsigned char b = at_end ? 0 : in[i];
    switch (state) {
      case State::Ascii:
      case State::Roman:
      case State::Katakana:
      case State::LeadByte:
        if (at_end) return w.end();
        ++i;
        if (b == 0x1B) {
          state = State::EscapeStart;
          continue;
        }
        output = false;
        // 0x0E and 0x0F fall through to an error in every character state.
        if (state == State::Ascii && b < 0x80 && b != 0x0E && b != 0x0F) {
          w.byte(b);
        } else if (state == State::Roman && b < 0x80 && b != 0x0E && b != 0x0F) {
          w.code_point(b == 0x5C ? 0xA5 : b == 0x7E ? 0x203E : b);
        } else if (state == State::Katakana && in_range(b, 0x21, 0x5F)) {
          w.code_point(kHalfwidthKatakana - 0x21 + b);
        } else if (state == State::LeadByte && in_range(b, 0x21, 0x7E)) {
          lead = b;
          state = State::TrailByte;
        } else {
          w.error();
        }
        continue;
      case State::TrailByte:
        state = State::LeadByte;
        // A lead cut off by the end gives one error; the state is already LeadByte, whose end
        // branch then returns.
        if (at_end) {
          w.error();
          continue;
        }
        ++i;
        if (b == 0x1B) {
          state = State::EscapeStart;
          // An escape inside a pair makes the lead an error, and the escape is then parsed.
          w.error();
        } else if (in_range(b, 0x21, 0x7E)) {
          w.code_point_or_error(encoding_index::jis0208[(lead - 0x21) * 94 + b - 0x21]);
        } else {
          w.error();
        }
        continue;
      case State::EscapeStart:
        if (!at_end && (b == 0x24 || b == 0x28)) {
          lead = b;
          state = State::Escape;
          ++i;
          continue;
        }
        // The byte after the lone escape is read again.
        output = false;
        state = output_state;
        w.error();
        continue;
      case State::Escape: {
        const unsigned char leading = lead;
        lead = 0;
        std::optional<State> next;
        if (!at_end) {
          if (leading == 0x28 && b == 0x42) next = State::Ascii;
          if (leading == 0x28 && b == 0x4A) next = State::Roman;
          if (leading == 0x28 && b == 0x49) next = State::Katakana;
          if (leading == 0x24 && (b == 0x40 || b == 0x42)) next = State::LeadByte;
        }
        if (next) {
          ++i;
          state = output_state = *next;
          if (output) w.error();
          output = true;
          continue;
        }
        // Not an escape sequence: its second byte (just before `i`) and third are read again.
        --i;
        output = false;
        state = output_state;
        w.error();
        continue;
      }
    }
  }
}

}  // namespace lanvora::util
