/*
 * Reads the archive file by offset. read_at repeats partial positioned reads until a request is
 * filled, and FileRange reads one entry's byte range in 64 KiB pieces through it. next and
 * read_exact take from the same buffer, so a decoder can read a header with read_exact and then
 * stream the rest with next.
 */
#include "services/zip/zip_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/exe_path.h"
#include "util/fd_io.h"

namespace lanvora::services::zip {
namespace {
constexpr std::size_t kReadPiece = 64 * 1024;
}

void read_at(int fd, std::uint64_t offset, void* buf, std::size_t size) {
  auto* out = static_cast<std::uint8_t*>(buf);
  while (size > 0) {
    const ssize_t n = util::read_some_at(fd, out, size, static_cast<off_t>(offset));
    if (n < 0) {
      throw ZipError("failed to read the archive: " + platform::os_error_text(errno));
    }
    // A read of zero bytes means the file ended before offset + size; without this check the loop
    // would never end.
    if (n == 0) throw ZipError("unexpected end of the archive file");
    out += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
}

FileRange::FileRange(int fd, std::uint64_t offset, std::uint64_t size)
    : fd_(fd), pos_(offset), end_(offset + size), buf_(kReadPiece) {}

void FileRange::refill() {
  // The last piece is cut to what is left of the range: a 70 KiB range is read as 64 KiB, then 6
  // KiB.
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf_.size(), end_ - pos_));
  read_at(fd_, pos_, buf_.data(), want);
  pos_ += want;
  head_ = 0;
  tail_ = want;
}

std::span<const std::uint8_t> FileRange::next() {
  if (head_ == tail_) {
    if (pos_ == end_) return {};
    refill();
  }
  std::span<const std::uint8_t> piece(buf_.data() + head_, tail_ - head_);
  // The whole buffered remainder goes out at once. The span stays valid only until the next refill
  // overwrites buf_.
  head_ = tail_;
  return piece;
}

void FileRange::read_exact(std::uint8_t* out, std::size_t size) {
  while (size > 0) {
    if (head_ == tail_) {
      if (pos_ == end_) throw ZipError("unexpected end of compressed data");
      refill();
    }
    std::size_t n = std::min(size, tail_ - head_);
    std::memcpy(out, buf_.data() + head_, n);
    head_ += n;
    out += n;
    size -= n;
  }
}

}  // namespace lanvora::services::zip
