#pragma once
// Our zip container reader: the central directory (with ZIP64), local header checks and the
// checked data stream of each entry.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/zip/zip_decoders.h"

namespace lanvora::services::zip {

struct ZipEntry {
  std::string name;      // decoded to UTF-8
  std::string raw_name;  // as stored, for the local header check
  std::string comment;
  std::uint16_t made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t external_attributes = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;

  // The permission bits a made-by-Unix entry carries, or nothing.
  std::uint32_t unix_mode() const;
};

// The decompressed data of one entry. It may not run past the size the directory declares, and
// its length and CRC-32 are checked when the end is read: data that differs from its record is
// damaged (or made to fill a disk) and is never answered as good.
class EntryReader {
 public:
  EntryReader(std::unique_ptr<Decoder> decoder, std::uint32_t expected_crc, std::uint64_t declared_size);
  // Up to `size` bytes; 0 once the data has ended with its declared length and checksum. Throws
  // ZipError.
  std::size_t read(std::uint8_t* out, std::size_t size);

 private:
  std::unique_ptr<Decoder> decoder_;
  std::uint32_t expected_crc_;
  std::uint64_t declared_size_;
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
  bool ended_ = false;
};

class ZipArchive {
 public:
  // Reads the central directory of the archive open on `fd` (which stays the caller's). Throws
  // ZipError when there is none or it is damaged.
  explicit ZipArchive(int fd);

  std::size_t size() const { return entries_.size(); }
  const ZipEntry& entry(std::size_t index) const { return entries_[index]; }
  // Opens an entry's data: refuses encrypted entries and other methods, and checks the local
  // header against the directory. Throws ZipError.
  EntryReader open(std::size_t index) const;

 private:
  int fd_;
  // Bytes found in front of the archive proper (a self-extracting stub); every recorded offset
  // is shifted by it.
  std::uint64_t base_ = 0;
  std::uint64_t directory_start_ = 0;
  std::vector<ZipEntry> entries_;
};

}  // namespace lanvora::services::zip
