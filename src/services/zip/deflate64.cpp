/*
 * Streams Deflate64 decompression for zip entries. make_deflate64_decoder wraps a FileRange in a
 * Deflate64Decoder whose read() drains a window; when it runs dry, produce() decodes up to a batch
 * more by stepping a block state machine (header, stored copy, Huffman symbols) until the last
 * block ends. Input arrives piece by piece from FileRange::next into a 64-bit bit buffer, least
 * significant bit first; Huffman tables use a 10-bit look-up with a slower canonical walk for
 * longer codes. Malformed or short data throws ZipError.
 */
#include "services/zip/deflate64.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace lanvora::services::zip {
namespace {

constexpr unsigned kMaxBits = 15;
constexpr unsigned kFastBits = 10;
// Distances reach at most 49153 + 16383 = 65536 bytes back, so this much history is kept.
constexpr std::size_t kHistory = 64 * 1024;
// Code 285 gives 3 + 65535; the window's tail of this size lets a match begun just below the batch
// limit finish without a bounds check.
constexpr std::size_t kMaxMatch = 65538;
// Output made per refill of the window; the caller drains it in small reads.
constexpr std::size_t kBatch = 256 * 1024;

// Index 28 is code 285: base 3 with 16 extra bits, so 3..65538.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr std::uint16_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                         49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                         2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

[[noreturn]] void fail(const char* what) { throw ZipError(std::string("invalid Deflate64 data: ") + what); }
[[noreturn]] void truncated() { throw ZipError("unexpected end of compressed data"); }

// Little-endian whatever the host; __builtin_bswap64 is a GCC/Clang builtin.
std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// A canonical Huffman code. Codes of up to kFastBits bits are found by one table look-up; the
// rare longer ones by walking the code lengths.
struct Huffman {
  // symbol | length << 16 for the next kFastBits input bits; length 0 means "walk".
  std::array<std::uint32_t, 1u << kFastBits> fast{};
  // Codes per length, and every coded symbol sorted by (length, value); 288 covers the
  // literal/length alphabet.
  std::array<std::uint16_t, kMaxBits + 1> count{};
  std::array<std::uint16_t, 288> symbol{};

  // Incomplete codes are accepted, over-subscribed ones refused. Lengths {2,1,3,3} for A..D give B
  // code 0, A 10, C 110, D 111.
  void build(const std::uint8_t* lengths, unsigned n) {
    count.fill(0);
    for (unsigned i = 0; i < n; ++i) ++count[lengths[i]];
    // Zero-length symbols have no code; clearing their count keeps them out of the space check and
    // the walk.
    count[0] = 0;
    int left = 1;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
      // left is the number of unused codes at this length; three 1-bit codes give 2 - 3 < 0.
      left = (left << 1) - count[len];
      if (left < 0) fail("over-subscribed code");
    }
    std::array<std::uint16_t, kMaxBits + 2> offset{};
    for (unsigned len = 1; len <= kMaxBits; ++len) offset[len + 1] = offset[len] + count[len];
    for (unsigned sym = 0; sym < n; ++sym) {
      if (lengths[sym] != 0) symbol[offset[lengths[sym]]++] = static_cast<std::uint16_t>(sym);
    }
    fast.fill(0);
    unsigned code = 0;
    unsigned index = 0;
    for (unsigned len = 1; len <= kFastBits; ++len) {
      for (unsigned k = 0; k < count[len]; ++k, ++code) {
        unsigned reversed = 0;
        // Deflate packs codes first bit highest, but the buffer is read from its low bit, so the
        // table is indexed by the reversed code.
        for (unsigned b = 0; b < len; ++b) reversed |= ((code >> b) & 1u) << (len - 1 - b);
        std::uint32_t entry = symbol[index++] | (len << 16);
        // The entry is repeated for every value of the unused higher bits: a 3-bit code fills 1024
        // / 8 = 128 slots.
        for (unsigned i = reversed; i < (1u << kFastBits); i += 1u << len) fast[i] = entry;
      }
      code <<= 1;
    }
  }
};

class Deflate64Decoder final : public Decoder {
 public:
  // Fixed tables: lengths 8, 9, 7, 8 for literals 0..143, 144..255, 256..279, 280..287, and 32
  // five-bit distance codes.
  explicit Deflate64Decoder(FileRange input)
      : input_(std::move(input)), window_(kHistory + kBatch + kMaxMatch) {
    std::uint8_t lengths[288 + 32];
    std::fill_n(lengths, 144, 8);
    std::fill_n(lengths + 144, 112, 9);
    std::fill_n(lengths + 256, 24, 7);
    std::fill_n(lengths + 280, 8, 8);
    fixed_lit_.build(lengths, 288);
    std::fill_n(lengths, 32, 5);
    fixed_dist_.build(lengths, 32);
  }

  std::size_t read(std::uint8_t* out, std::size_t size) override {
    // Loops because a call to produce can end the stream without adding a byte; 0 is returned only
    // once all output is read.
    while (rpos_ == wpos_) {
      if (state_ == State::kDone) return 0;
      produce();
    }
    std::size_t n = std::min(size, wpos_ - rpos_);
    std::memcpy(out, window_.data() + rpos_, n);
    rpos_ += n;
    return n;
  }

 private:
  enum class State { kHeader, kStored, kHuffman, kDone };

  bool next_input() {
    auto piece = input_.next();
    if (piece.empty()) return false;
    in_ = piece.data();
    in_end_ = piece.data() + piece.size();
    return true;
  }

  // Tops the bit buffer up to at least 57 bits while input lasts. The fast path may leave the
  // following input bits above bitcnt_; they are the very bits a later refill adds again.
  void refill() {
    // 57 bits hold a 15-bit literal/length code plus the 16 extra bits of code 285 before the next
    // refill.
    if (bitcnt_ > 56) return;
    if (in_end_ - in_ >= 8) {
      bitbuf_ |= load_le64(in_) << bitcnt_;
      // Whole bytes only: with bitcnt_ 10, six bytes are taken and bitcnt_ becomes 58.
      unsigned bytes = (63 - bitcnt_) >> 3;
      in_ += bytes;
      bitcnt_ += bytes * 8;
      return;
    }
    // Near a piece's end, bytes are taken one at a time, crossing into the next piece; when input
    // ends it stops short and bits() or decode reports truncation.
    while (bitcnt_ <= 56) {
      if (in_ == in_end_ && !next_input()) return;
      bitbuf_ |= static_cast<std::uint64_t>(*in_++) << bitcnt_;
      bitcnt_ += 8;
    }
  }

  std::uint32_t bits(unsigned n) {
    if (n > bitcnt_) truncated();
    auto v = static_cast<std::uint32_t>(bitbuf_ & ((std::uint64_t{1} << n) - 1));
    bitbuf_ >>= n;
    bitcnt_ -= n;
    return v;
  }

  unsigned decode(const Huffman& h) {
    // Bits above bitcnt_ are either the next input bits or zero, so the length check below catches
    // a code longer than what really arrived.
    std::uint32_t entry = h.fast[bitbuf_ & ((1u << kFastBits) - 1)];
    unsigned len = entry >> 16;
    if (len == 0) return decode_long(h);
    if (len > bitcnt_) truncated();
    bitbuf_ >>= len;
    bitcnt_ -= len;
    return entry & 0xffff;
  }

  // Builds the code bit by bit; at each length the codes first..first+count-1 belong to that
  // length, and code - first indexes that length's run in symbol.
  unsigned decode_long(const Huffman& h) {
    int code = 0;
    int first = 0;
    int index = 0;
    std::uint64_t b = bitbuf_;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
      code |= static_cast<int>(b & 1);
      b >>= 1;
      int count = h.count[len];
      if (code - first < count) {
        if (len > bitcnt_) truncated();
        bitbuf_ >>= len;
        bitcnt_ -= len;
        return h.symbol[index + (code - first)];
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    // With fewer than 15 real bits the code may just be cut off, which is reported as truncation
    // rather than as a bad code.
    if (bitcnt_ < kMaxBits) truncated();
    fail("invalid code");
  }

  void produce() {
    // read() calls this only once drained, so rpos_ equals wpos_; the last 64 KiB move to the
    // front as history.
    if (wpos_ >= kHistory + kBatch) {
      std::memmove(window_.data(), window_.data() + wpos_ - kHistory, kHistory);
      wpos_ = rpos_ = kHistory;
    }
    const std::size_t limit = kHistory + kBatch;
    // A final match may run past limit by up to kMaxMatch - 1 bytes, which the window's tail
    // holds.
    while (wpos_ < limit && state_ != State::kDone) {
      switch (state_) {
        case State::kHeader:
          read_header();
          break;
        case State::kStored:
          copy_stored(limit);
          break;
        case State::kHuffman:
          decode_symbols(limit);
          break;
        case State::kDone:
          break;
      }
    }
  }

  void end_block() { state_ = last_block_ ? State::kDone : State::kHeader; }

  void read_header() {
    refill();
    last_block_ = bits(1) != 0;
    switch (bits(2)) {
      case 0: {
        // The bit buffer holds only whole bytes, so dropping bitcnt_ & 7 bits lands on a byte
        // boundary: with bitcnt_ 43, three bits go.
        unsigned drop = bitcnt_ & 7;
        bitbuf_ >>= drop;
        bitcnt_ -= drop;
        refill();
        std::uint32_t len = bits(16);
        std::uint32_t nlen = bits(16);
        if ((len ^ 0xffffu) != nlen) fail("stored block length does not match its complement");
        stored_left_ = len;
        state_ = State::kStored;
        break;
      }
      case 1:
        lit_ = &fixed_lit_;
        dist_ = &fixed_dist_;
        state_ = State::kHuffman;
        break;
      case 2:
        read_dynamic_tables();
        lit_ = &dyn_lit_;
        dist_ = &dyn_dist_;
        state_ = State::kHuffman;
        break;
      default:
        fail("invalid block type");
    }
  }

  void read_dynamic_tables() {
    refill();
    // HLIT gives 257..288 literal/length lengths, HDIST 1..32 distance lengths, HCLEN 4..19
    // code-length lengths, three bits each in kCodeLengthOrder.
    unsigned nlen = bits(5) + 257;
    unsigned ndist = bits(5) + 1;
    unsigned ncode = bits(4) + 4;
    std::uint8_t code_lengths[19] = {};
    for (unsigned i = 0; i < ncode; ++i) {
      refill();
      code_lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(bits(3));
    }
    Huffman code_code;
    code_code.build(code_lengths, 19);
    std::uint8_t lengths[288 + 32] = {};
    unsigned index = 0;
    // One array holds both sets, so a repeat may cross from literal lengths into distance lengths;
    // 16 repeats the previous length 3..6 times, 17 writes 3..10 zeros, 18 writes 11..138.
    while (index < nlen + ndist) {
      refill();
      unsigned sym = decode(code_code);
      if (sym < 16) {
        lengths[index++] = static_cast<std::uint8_t>(sym);
        continue;
      }
      std::uint8_t value = 0;
      unsigned repeat;
      if (sym == 16) {
        if (index == 0) fail("repeat of no code length");
        value = lengths[index - 1];
        repeat = 3 + bits(2);
      } else if (sym == 17) {
        repeat = 3 + bits(3);
      } else {
        repeat = 11 + bits(7);
      }
      if (index + repeat > nlen + ndist) fail("too many code lengths");
      std::fill_n(lengths + index, repeat, value);
      index += repeat;
    }
    // Without code 256 no block of this table could end.
    if (lengths[256] == 0) fail("no end-of-block code");
    dyn_lit_.build(lengths, nlen);
    dyn_dist_.build(lengths + nlen, ndist);
  }

  void copy_stored(std::size_t limit) {
    while (stored_left_ > 0 && wpos_ < limit) {
      // After alignment the bit buffer can still hold up to seven whole bytes of the block; they
      // come out first.
      if (bitcnt_ >= 8) {
        window_[wpos_++] = static_cast<std::uint8_t>(bitbuf_);
        bitbuf_ >>= 8;
        bitcnt_ -= 8;
        --stored_left_;
        continue;
      }
      // The bit buffer is empty and byte-aligned: copy straight from the input.
      bitbuf_ = 0;
      if (in_ == in_end_ && !next_input()) truncated();
      // Takes the least of what the block still holds, what this piece holds and the room before
      // limit.
      std::size_t n = std::min<std::size_t>({stored_left_, static_cast<std::size_t>(in_end_ - in_), limit - wpos_});
      std::memcpy(window_.data() + wpos_, in_, n);
      in_ += n;
      wpos_ += n;
      stored_left_ -= static_cast<std::uint32_t>(n);
    }
    if (stored_left_ == 0) end_block();
  }

  void decode_symbols(std::size_t limit) {
    std::uint8_t* w = window_.data();
    std::size_t pos = wpos_;
    while (pos < limit) {
      refill();
      unsigned sym = decode(*lit_);
      if (sym < 256) {
        w[pos++] = static_cast<std::uint8_t>(sym);
        continue;
      }
      if (sym == 256) {
        end_block();
        break;
      }
      sym -= 257;
      if (sym >= 29) fail("invalid length code");
      std::size_t len = kLengthBase[sym] + bits(kLengthExtra[sym]);
      refill();
      unsigned dsym = decode(*dist_);
      if (dsym >= 32) fail("invalid distance code");
      std::size_t dist = kDistBase[dsym] + bits(kDistExtra[dsym]);
      // pos counts from the window's start, which holds all history kept, so a larger distance
      // points before the output began.
      if (dist > pos) fail("distance too far back");
      std::uint8_t* dst = w + pos;
      const std::uint8_t* src = dst - dist;
      // When dist < len the copy overlaps its own output: dist 2, len 5 over "ab" gives "ababa",
      // so it goes forward byte by byte; dist 1 repeats one byte.
      if (dist >= len) {
        std::memcpy(dst, src, len);
      } else if (dist == 1) {
        std::memset(dst, *src, len);
      } else {
        for (std::size_t i = 0; i < len; ++i) dst[i] = src[i];
      }
      pos += len;
    }
    wpos_ = pos;
  }

  FileRange input_;
  const std::uint8_t* in_ = nullptr;
  const std::uint8_t* in_end_ = nullptr;
  std::uint64_t bitbuf_ = 0;
  unsigned bitcnt_ = 0;

  State state_ = State::kHeader;
  bool last_block_ = false;
  std::uint32_t stored_left_ = 0;
  // Fixed tables are built once; dynamic ones are rebuilt for each dynamic block, and lit_ and
  // dist_ point at the pair in use.
  Huffman fixed_lit_, fixed_dist_, dyn_lit_, dyn_dist_;
  const Huffman* lit_ = nullptr;
  const Huffman* dist_ = nullptr;

  // [history the distances reach back into | output not yet read]; wpos_ is where decoding
  // writes, rpos_ where the caller reads.
  std::vector<std::uint8_t> window_;
  std::size_t wpos_ = 0;
  std::size_t rpos_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> make_deflate64_decoder(FileRange input) {
  return std::make_unique<Deflate64Decoder>(std::move(input));
}

}  // namespace lanvora::services::zip
