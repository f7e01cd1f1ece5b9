#pragma once
#include <memory>

#include "services/zip/zip_decoders.h"

namespace lanvora::services::zip {

// Deflate64 (zip method 9): deflate with a 64 KiB window, length code 285 carrying 16 extra
// bits and the distance codes 30 and 31. No system library decodes it, so it is our own.
std::unique_ptr<Decoder> make_deflate64_decoder(FileRange input);

}  // namespace lanvora::services::zip
