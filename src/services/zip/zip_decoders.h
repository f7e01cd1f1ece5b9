#pragma once
// Decompressors of the zip methods that release archives use, each pulling from a FileRange.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "services/zip/zip_input.h"

namespace lanvora::services::zip {

inline constexpr std::uint16_t kMethodStored = 0;
inline constexpr std::uint16_t kMethodDeflate = 8;
inline constexpr std::uint16_t kMethodDeflate64 = 9;
inline constexpr std::uint16_t kMethodBzip2 = 12;
inline constexpr std::uint16_t kMethodLzma = 14;
inline constexpr std::uint16_t kMethodZstd = 93;
inline constexpr std::uint16_t kMethodXz = 95;

class Decoder {
 public:
  virtual ~Decoder() = default;
  // Up to `size` bytes of decompressed data; 0 only once the stream has ended. Damaged or
  // truncated data throws ZipError.
  virtual std::size_t read(std::uint8_t* out, std::size_t size) = 0;
};

bool is_supported_method(std::uint16_t method);

// A decoder for `method` over `input`. `flags` is the entry's general-purpose bit flag and
// `uncompressed_size` its declared size (LZMA needs both to find its end). Throws ZipError when
// the stream's own header is unusable.
std::unique_ptr<Decoder> make_decoder(std::uint16_t method, std::uint16_t flags,
                                      std::uint64_t uncompressed_size, FileRange input);

}  // namespace lanvora::services::zip
