#pragma once
// The Encoding Standard's legacy decoders, each run over a whole input in replacement mode: an
// error gives one U+FFFD, and a byte the standard restores to the input is read again. They write
// UTF-8 into a buffer the caller sized to kMaxUtf8PerByte bytes per input byte and answer the end
// of what they wrote.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/encoding_indexes.h"
#include "util/utf8.h"

namespace lanvora::util {

// No decoder gives more: a single byte stands for at most a three-byte character, two bytes for
// at most four (one character, or one of Big5's pairs), four bytes for one character, and every
// error consumes at least one byte for its three-byte U+FFFD.
inline constexpr std::size_t kMaxUtf8PerByte = 3;

// Appends characters to a buffer known to be large enough.
class Utf8Writer {
 public:
  explicit Utf8Writer(char* out) : out_(out) {}

  void byte(unsigned char b) { *out_++ = static_cast<char>(b); }

  void code_point(char32_t cp) { out_ = write_utf8(out_, cp); }

  // An index's answer: its code point, or an error where it has none.
  void code_point_or_error(char32_t cp) {
    if (cp)
      code_point(cp);
    else
      error();
  }

  void error() { code_point(kReplacementCharacter); }

  // Copies the run of ASCII bytes at `in`, eight at a time where it can, and moves past it.
  void ascii_run(const unsigned char*& in, const unsigned char* end) {
    while (end - in >= 8) {
      std::uint64_t word;
      std::memcpy(&word, in, 8);
      if (word & 0x8080808080808080ull) break;
      std::memcpy(out_, &word, 8);
      in += 8;
      out_ += 8;
    }
    while (in < end && *in < 0x80) *out_++ = static_cast<char>(*in++);
  }

  char* end() const { return out_; }

 private:
  char* out_;
};

inline bool in_range(unsigned char b, unsigned char low, unsigned char high) { return b >= low && b <= high; }

// Runs a decoder whose ASCII bytes stand for themselves: runs of them are copied, and at each
// other byte `step(writer, in, end)` decodes what starts there and answers where reading goes on.
// Stepping back to a byte is how a byte the standard restores to the input is read again.
template <typename Step>
char* decode_ascii_compatible(std::string_view bytes, char* out, Step step) {
  Utf8Writer w(out);
  auto in = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto end = in + bytes.size();
  while (in < end) {
    w.ascii_run(in, end);
    if (in < end) in = step(w, in, end);
  }
  return w.end();
}

// Whether the input ends before the `length` bytes of a sequence at `in`: then the rest is one
// error, whatever it holds.
inline bool cut_off(Utf8Writer& w, const unsigned char* in, const unsigned char* end, std::ptrdiff_t length) {
  if (end - in >= length) return false;
  w.error();
  return true;
}

// The end of a two-byte sequence at `in`: its character (0 for none, an error), after which an
// ASCII second byte is read again, as every two-byte decoder of the standard does. Answers where
// reading goes on.
inline const unsigned char* finish_pair(Utf8Writer& w, const unsigned char* in, char32_t cp) {
  if (cp) {
    w.code_point(cp);
    return in + 2;
  }
  w.error();
  return in + (in[1] < 0x80 ? 1 : 2);
}

// A byte that is an error on its own.
inline const unsigned char* lone_error(Utf8Writer& w, const unsigned char* in) {
  w.error();
  return in + 1;
}

char* decode_single_byte(std::string_view in, const encoding_index::PointerIndex& index, char* out);
char* decode_x_user_defined(std::string_view in, char* out);
char* decode_gb18030(std::string_view in, char* out);  // GBK's decoder as well
char* decode_big5(std::string_view in, char* out);
char* decode_euc_jp(std::string_view in, char* out);
char* decode_iso_2022_jp(std::string_view in, char* out);
char* decode_shift_jis(std::string_view in, char* out);
char* decode_euc_kr(std::string_view in, char* out);

}  // namespace lanvora::util
