/*
 * Reads the build-time asset table. get finds a file's Brotli stream with one perfect-hash lookup
 * and decompresses it through a fixed pair of 4096-byte buffers. csp_hashes gathers the hash
 * sources that serve_asset adds to an HTML document's policy.
 */
#include "framework/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace lanvora::framework {

std::optional<std::string> brotli_decompress(std::string_view stream) {
  // The unique_ptr destroys the decoder on every return path.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> dec(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!dec) return std::nullopt;

  constexpr std::size_t kBuf = 4096;
  std::uint8_t in_buf[kBuf];
  std::uint8_t out_buf[kBuf];
  std::string out;
  // The compressed size serves only as a first reserve, since the output is usually larger.
  out.reserve(stream.size());

  std::size_t consumed = 0;  // bytes of `stream` moved into in_buf so far
  std::size_t avail_in = 0;
  const std::uint8_t* next_in = in_buf;
  for (;;) {
    std::size_t avail_out = kBuf;
    std::uint8_t* next_out = out_buf;
    const BrotliDecoderResult r =
        BrotliDecoderDecompressStream(dec.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // Output produced in this round is kept whatever the result, because SUCCESS and
    // NEEDS_MORE_INPUT may also have written bytes.
    out.append(reinterpret_cast<const char*>(out_buf), kBuf - avail_out);
    switch (r) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: {
        // The decoder wants more input, but all of `stream` has already been handed over.
        if (consumed == stream.size()) return std::nullopt;  // truncated stream
        const std::size_t n = std::min(kBuf, stream.size() - consumed);
        std::copy_n(stream.data() + consumed, n, reinterpret_cast<char*>(in_buf));
        consumed += n;
        next_in = in_buf;
        avail_in = n;
        break;
      }
      // Any decoder error gives nothing, never a partial output.
      default:
        return std::nullopt;
    }
  }
}

std::optional<std::string> AssetTable::get(std::string_view path) const {
  const AssetEntry* e = files.find(path);
  if (!e) return std::nullopt;
  return brotli_decompress(e->value);
}

std::vector<CspHash> AssetTable::csp_hashes(std::string_view path) const {
  // The shared script hashes come first, followed by the document's own inline-script hashes.
  std::vector<CspHash> out(script_hashes.begin(), script_hashes.end());
  if (const auto* doc = document_hashes.find(path)) out.insert(out.end(), doc->value.begin(), doc->value.end());
  return out;
}

}  // namespace lanvora::framework
