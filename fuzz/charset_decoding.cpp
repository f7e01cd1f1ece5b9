// Charset decoding: the input's first line is a Content-Type value, the rest a body. Whatever
// they hold, the label is read without fault, and every decoder turns the body into valid UTF-8
// of at most three bytes per byte of the body (an error's U+FFFD takes at least one byte).
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "util/text_encoding.h"
#include "util/utf8.h"

using namespace lanvora::util;

namespace {

void check_decoding(std::string_view body, TextEncoding encoding, const char* what) {
  const std::string text = decode_text(body, encoding);
  FUZZ_CHECK(is_valid_utf8(text), what);
  FUZZ_CHECK(text.size() <= 3 * body.size(), what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto lf = input.find('\n');
  const std::string content_type(input.substr(0, lf));
  const std::string_view body = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);

  check_decoding(body, body_encoding(content_type), "decoding by the content type");
  if (auto label = charset_of_content_type(content_type)) (void)encoding_for_label(*label);
  for (int e = 0; e <= static_cast<int>(TextEncoding::XUserDefined); ++e)
    check_decoding(body, static_cast<TextEncoding>(e), "decoding by each encoding");
  return 0;
}
