#pragma once
// Reading the archive file: positioned reads and a buffered view of one entry's compressed bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace lanvora::services::zip {

// Any fault met while reading an archive; what() is the description handed to the caller.
class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads exactly `size` bytes at `offset`, retrying interrupted reads. A short file or a read error
// throws.
void read_at(int fd, std::uint64_t offset, void* buf, std::size_t size);

// The compressed bytes of one entry, [offset, offset + size) of the archive file, read in large
// pieces so that decoders see few system calls.
class FileRange {
 public:
  FileRange(int fd, std::uint64_t offset, std::uint64_t size);

  // The next unread bytes (at least one), or an empty span once the range is used up.
  std::span<const std::uint8_t> next();
  // Whether every byte of the range has been handed out.
  bool done() const { return head_ == tail_ && pos_ >= end_; }
  // Exactly `size` bytes; the range running out first throws.
  void read_exact(std::uint8_t* out, std::size_t size);

 private:
  void refill();

  int fd_;
  std::uint64_t pos_;
  std::uint64_t end_;
  std::vector<std::uint8_t> buf_;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
};

}  // namespace lanvora::services::zip
