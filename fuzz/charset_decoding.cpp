// Charset decoding: the input's first line is a Content-Type value, the rest a body. Whatever
// they hold, the label is read without fault and every decoder gives valid UTF-8.
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "util/utf8.h"
#include "util/text_encoding.h"

using namespace lanvora::util;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto lf = input.find('\n');
  const std::string content_type(input.substr(0, lf));
  const std::string_view body = lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);

  const TextEncoding chosen = body_encoding(content_type);
  FUZZ_CHECK(lanvora::util::is_valid_utf8(decode_text(body, chosen)), "decoding by the content type");
  if (auto label = charset_of_content_type(content_type)) (void)encoding_for_label(*label);
  // Each decoder in turn: the byte after the content type picks which one gets the body as well.
  if (!body.empty()) {
    const auto pick = static_cast<unsigned char>(body[0]) % (static_cast<int>(TextEncoding::XUserDefined) + 1);
    FUZZ_CHECK(lanvora::util::is_valid_utf8(decode_text(body.substr(1), static_cast<TextEncoding>(pick))),
               "decoding by a chosen encoding");
  }
  return 0;
}
