#include "services/zip/zip_decoders.h"

#include <algorithm>
#include <bzlib.h>
#include <lzma.h>
#include <span>
#include <string>
#include <zlib.h>
#include <zstd.h>

#include "services/zip/deflate64.h"

namespace lanvora::services::zip {
namespace {

constexpr std::uint16_t kFlagLzmaEndMarker = 0x0002;
// What one LZMA or XZ entry may make the decoder allocate. Release archives need a few dozen MiB
// (xz -9 uses 64 MiB); a header may claim up to 4 GiB.
constexpr std::uint64_t kDecoderMemoryLimit = 256u << 20;

class StoredDecoder final : public Decoder {
 public:
  explicit StoredDecoder(FileRange input) : input_(std::move(input)) {}
  std::size_t read(std::uint8_t* out, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      if (pending_.empty()) {
        pending_ = input_.next();
        if (pending_.empty()) break;
      }
      std::size_t n = std::min(size - done, pending_.size());
      std::copy_n(pending_.data(), n, out + done);
      pending_ = pending_.subspan(n);
      done += n;
    }
    return done;
  }

 private:
  FileRange input_;
  std::span<const std::uint8_t> pending_;
};

// The loop shared by the library decoders: feed input pieces until some output comes or the
// stream ends; running out of input before the stream's end is a truncated entry.
class StreamDecoder : public Decoder {
 public:
  explicit StreamDecoder(FileRange input) : input_(std::move(input)) {}

  std::size_t read(std::uint8_t* out, std::size_t size) final {
    if (ended_) return 0;
    for (;;) {
      if (pending_.empty() && !input_done_) {
        pending_ = input_.next();
        input_done_ = pending_.empty();
      }
      std::size_t in_before = pending_.size();
      std::size_t produced = 0;
      ended_ = step(pending_, out, size, produced);
      if (ended_ || produced > 0) return produced;
      if (pending_.empty() && input_done_) throw ZipError("unexpected end of compressed data");
      if (pending_.size() == in_before) throw ZipError("compressed data makes no progress");
    }
  }

 protected:
  FileRange& input() { return input_; }
  // One call of the library: consumes from the front of `in`, writes at most `size` bytes to
  // `out` and sets `produced`. Answers whether the stream has ended.
  virtual bool step(std::span<const std::uint8_t>& in, std::uint8_t* out, std::size_t size,
                    std::size_t& produced) = 0;

 private:
  FileRange input_;
  std::span<const std::uint8_t> pending_;
  bool input_done_ = false;
  bool ended_ = false;
};

class InflateDecoder final : public StreamDecoder {
 public:
  explicit InflateDecoder(FileRange input) : StreamDecoder(std::move(input)) {
    if (inflateInit2(&zs_, -MAX_WBITS) != Z_OK) throw ZipError("cannot start the deflate decoder");
  }
  ~InflateDecoder() override { inflateEnd(&zs_); }

 protected:
  bool step(std::span<const std::uint8_t>& in, std::uint8_t* out, std::size_t size,
            std::size_t& produced) override {
    zs_.next_in = const_cast<Bytef*>(in.data());
    zs_.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), UINT32_MAX));
    zs_.next_out = out;
    zs_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, UINT32_MAX));
    int rc = inflate(&zs_, Z_NO_FLUSH);
    in = in.subspan(static_cast<std::size_t>(zs_.next_in - in.data()));
    produced = static_cast<std::size_t>(zs_.next_out - out);
    if (rc == Z_STREAM_END) return true;
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      throw ZipError(std::string("invalid deflate data: ") + (zs_.msg ? zs_.msg : "error"));
    }
    return false;
  }

 private:
  z_stream zs_{};
};

class Bzip2Decoder final : public StreamDecoder {
 public:
  explicit Bzip2Decoder(FileRange input) : StreamDecoder(std::move(input)) {
    if (BZ2_bzDecompressInit(&bz_, 0, 0) != BZ_OK) throw ZipError("cannot start the bzip2 decoder");
  }
  ~Bzip2Decoder() override { BZ2_bzDecompressEnd(&bz_); }

 protected:
  bool step(std::span<const std::uint8_t>& in, std::uint8_t* out, std::size_t size,
            std::size_t& produced) override {
    bz_.next_in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(in.data()));
    bz_.avail_in = static_cast<unsigned>(std::min<std::size_t>(in.size(), UINT32_MAX));
    bz_.next_out = reinterpret_cast<char*>(out);
    bz_.avail_out = static_cast<unsigned>(std::min<std::size_t>(size, UINT32_MAX));
    int rc = BZ2_bzDecompress(&bz_);
    in = in.subspan(static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(bz_.next_in) - in.data()));
    produced = static_cast<std::size_t>(reinterpret_cast<std::uint8_t*>(bz_.next_out) - out);
    if (rc == BZ_STREAM_END) return true;
    if (rc != BZ_OK) throw ZipError("invalid bzip2 data (error " + std::to_string(rc) + ")");
    return false;
  }

 private:
  bz_stream bz_{};
};

// liblzma serves both the raw LZMA method and the XZ container.
class LzmaDecoder final : public StreamDecoder {
 public:
  // XZ: the container carries its own header and checks.
  explicit LzmaDecoder(FileRange input) : StreamDecoder(std::move(input)) {
    // An entry may hold several XZ streams one after the other.
    check(lzma_stream_decoder(&strm_, kDecoderMemoryLimit, LZMA_CONCATENATED), "cannot start the XZ decoder");
  }
  // LZMA: a 4-byte header (encoder version, properties size) and the 5-byte properties precede
  // the raw stream; the end marker is announced by a flag, otherwise the declared size ends it.
  LzmaDecoder(FileRange input, std::uint16_t flags, std::uint64_t uncompressed_size)
      : StreamDecoder(std::move(input)) {
    std::uint8_t head[9];
    this->input().read_exact(head, 4);
    std::uint16_t props_size = static_cast<std::uint16_t>(head[2] | (head[3] << 8));
    if (props_size != 5) throw ZipError("unsupported LZMA properties");
    this->input().read_exact(head + 4, 5);
    unsigned d = head[4];
    if (d >= 9 * 5 * 5) throw ZipError("invalid LZMA properties");
    lzma_options_lzma opts{};
    opts.lc = d % 9;
    d /= 9;
    opts.lp = d % 5;
    opts.pb = d / 5;
    opts.dict_size = static_cast<std::uint32_t>(head[5]) | (static_cast<std::uint32_t>(head[6]) << 8) |
                     (static_cast<std::uint32_t>(head[7]) << 16) | (static_cast<std::uint32_t>(head[8]) << 24);
    // No match reaches back past the start of the entry, so a dictionary larger than the entry's
    // declared size (which the reader enforces) is never used.
    opts.dict_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(opts.dict_size, uncompressed_size));
    opts.dict_size = std::max<std::uint32_t>(opts.dict_size, LZMA_DICT_SIZE_MIN);
    if (opts.dict_size > kDecoderMemoryLimit) {
      throw ZipError("unsupported LZMA properties: a dictionary of " + std::to_string(opts.dict_size) +
                     " bytes is more than the " + std::to_string(kDecoderMemoryLimit) + " allowed");
    }
    opts.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    std::uint64_t size = (flags & kFlagLzmaEndMarker) ? UINT64_MAX : uncompressed_size;
    opts.ext_size_low = static_cast<std::uint32_t>(size);
    opts.ext_size_high = static_cast<std::uint32_t>(size >> 32);
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opts}, {LZMA_VLI_UNKNOWN, nullptr}};
    check(lzma_raw_decoder(&strm_, filters), "unsupported LZMA properties");
  }
  ~LzmaDecoder() override { lzma_end(&strm_); }

 protected:
  bool step(std::span<const std::uint8_t>& in, std::uint8_t* out, std::size_t size,
            std::size_t& produced) override {
    strm_.next_in = in.data();
    strm_.avail_in = in.size();
    strm_.next_out = out;
    strm_.avail_out = size;
    // Once the last input is handed over, FINISH lets the decoder tell a complete end.
    lzma_ret rc = lzma_code(&strm_, input().done() ? LZMA_FINISH : LZMA_RUN);
    in = in.subspan(static_cast<std::size_t>(strm_.next_in - in.data()));
    produced = static_cast<std::size_t>(strm_.next_out - out);
    if (rc == LZMA_STREAM_END) return true;
    if (rc == LZMA_MEMLIMIT_ERROR) {
      throw ZipError("the XZ data needs more than the " + std::to_string(kDecoderMemoryLimit) +
                     " bytes of memory allowed");
    }
    if (rc != LZMA_OK && rc != LZMA_BUF_ERROR) check(rc, "invalid LZMA data");
    return false;
  }

 private:
  static void check(lzma_ret rc, const char* what) {
    if (rc == LZMA_OK) return;
    throw ZipError(std::string(what) + " (error " + std::to_string(static_cast<int>(rc)) + ")");
  }
  lzma_stream strm_ = LZMA_STREAM_INIT;
};

class ZstdDecoder final : public StreamDecoder {
 public:
  explicit ZstdDecoder(FileRange input) : StreamDecoder(std::move(input)), ds_(ZSTD_createDStream()) {
    if (!ds_) throw ZipError("cannot start the Zstandard decoder");
  }
  ~ZstdDecoder() override { ZSTD_freeDStream(ds_); }

 protected:
  bool step(std::span<const std::uint8_t>& in, std::uint8_t* out, std::size_t size,
            std::size_t& produced) override {
    ZSTD_inBuffer ib{in.data(), in.size(), 0};
    ZSTD_outBuffer ob{out, size, 0};
    std::size_t rc = ZSTD_decompressStream(ds_, &ob, &ib);
    in = in.subspan(ib.pos);
    produced = ob.pos;
    if (ZSTD_isError(rc)) throw ZipError(std::string("invalid Zstandard data: ") + ZSTD_getErrorName(rc));
    // 0 ends a frame; an entry may hold several frames one after the other.
    return rc == 0 && in.empty() && input().done();
  }

 private:
  ZSTD_DStream* ds_;
};

}  // namespace

bool is_supported_method(std::uint16_t method) {
  switch (method) {
    case kMethodStored:
    case kMethodDeflate:
    case kMethodDeflate64:
    case kMethodBzip2:
    case kMethodLzma:
    case kMethodZstd:
    case kMethodXz:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<Decoder> make_decoder(std::uint16_t method, std::uint16_t flags,
                                      std::uint64_t uncompressed_size, FileRange input) {
  switch (method) {
    case kMethodStored:
      return std::make_unique<StoredDecoder>(std::move(input));
    case kMethodDeflate:
      return std::make_unique<InflateDecoder>(std::move(input));
    case kMethodDeflate64:
      return make_deflate64_decoder(std::move(input));
    case kMethodBzip2:
      return std::make_unique<Bzip2Decoder>(std::move(input));
    case kMethodLzma:
      return std::make_unique<LzmaDecoder>(std::move(input), flags, uncompressed_size);
    case kMethodZstd:
      return std::make_unique<ZstdDecoder>(std::move(input));
    case kMethodXz:
      return std::make_unique<LzmaDecoder>(std::move(input));
    default:
      throw ZipError("unsupported compression method " + std::to_string(method));
  }
}

}  // namespace lanvora::services::zip
