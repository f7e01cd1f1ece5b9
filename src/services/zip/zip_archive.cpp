#include "services/zip/zip_archive.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <zlib.h>

#include "platform/exe_path.h"
#include "platform/files.h"
#include "services/zip/zip_names.h"

namespace lanvora::services::zip {
namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kMadeByUnix = 3;

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) { return u16(p) | (static_cast<std::uint32_t>(u16(p + 2)) << 16); }
std::uint64_t u64(const std::uint8_t* p) { return u32(p) | (static_cast<std::uint64_t>(u32(p + 4)) << 32); }

[[noreturn]] void damaged(const std::string& what) { throw ZipError("invalid Zip archive: " + what); }

std::uint32_t signature_at(int fd, std::uint64_t offset) {
  std::uint8_t b[4];
  read_at(fd, offset, b, sizeof b);
  return u32(b);
}

// Where the end records say the central directory lies.
struct DirectoryRecord {
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint64_t end = 0;  // the directory ends where the (ZIP64) end record begins
};

// Whether a record's figures can describe a directory at all: it lies before the record and is
// large enough for its entries.
bool fits(const DirectoryRecord& d) {
  return d.size <= d.end && d.offset <= d.end - d.size && d.entries <= d.size / kCentralSize;
}

// The ZIP64 end record that the locator at `locator` points at, when both are consistent.
std::optional<DirectoryRecord> read_zip64_records(int fd, std::uint64_t locator) {
  std::uint8_t loc[kZip64LocatorSize];
  read_at(fd, locator, loc, sizeof loc);
  if (u32(loc) != kZip64LocatorSig || u32(loc + 4) != 0) return std::nullopt;
  // The recorded offset, or right before the locator when a stub in front shifted it.
  std::uint64_t candidates[2] = {u64(loc + 8), locator >= kZip64EndSize ? locator - kZip64EndSize : locator};
  for (std::uint64_t at : candidates) {
    if (at + kZip64EndSize > locator) continue;
    std::uint8_t z[kZip64EndSize];
    read_at(fd, at, z, sizeof z);
    if (u32(z) != kZip64EndSig) continue;
    if (u32(z + 16) != 0 || u32(z + 20) != 0 || u64(z + 24) != u64(z + 32)) return std::nullopt;
    DirectoryRecord d{u64(z + 32), u64(z + 40), u64(z + 48), at};
    if (fits(d)) return d;
  }
  return std::nullopt;
}

// The directories that the end record at `pos` names: the one of the ZIP64 records before it
// first, whose figures stand for the classic ones (which writers saturate, and which may be
// damaged while the ZIP64 ones hold), then its own. Nothing when the bytes there only look like
// an end record, for example inside an archive comment. `exact`: its comment must end the file.
std::vector<DirectoryRecord> read_end_record(int fd, std::uint64_t file_size, std::uint64_t pos,
                                             const std::uint8_t* rec, bool exact) {
  std::vector<DirectoryRecord> found;
  std::uint64_t record_end = pos + kEndSize + u16(rec + 20);
  if (exact && record_end != file_size) return found;
  if (pos >= kZip64LocatorSize) {
    if (auto z = read_zip64_records(fd, pos - kZip64LocatorSize)) found.push_back(*z);
  }
  if (record_end > file_size || u16(rec + 4) != 0 || u16(rec + 6) != 0) return found;
  DirectoryRecord d{u16(rec + 10), u32(rec + 12), u32(rec + 16), pos};
  if (fits(d)) found.push_back(d);
  return found;
}

}  // namespace

std::uint32_t ZipEntry::unix_mode() const {
  if ((made_by >> 8) != kMadeByUnix) return 0;
  return (external_attributes >> 16) & 07777;
}

EntryReader::EntryReader(std::unique_ptr<Decoder> decoder, std::uint32_t expected_crc, std::uint64_t declared_size)
    : decoder_(std::move(decoder)), expected_crc_(expected_crc), declared_size_(declared_size) {}

std::size_t EntryReader::read(std::uint8_t* out, std::size_t size) {
  if (ended_) return 0;
  std::size_t n = decoder_->read(out, size);
  if (n > 0) {
    if (n > declared_size_ - produced_) throw ZipError("the data is longer than its declared size");
    produced_ += n;
    crc_ = static_cast<std::uint32_t>(crc32_z(crc_, out, n));
    return n;
  }
  ended_ = true;
  if (produced_ != declared_size_) throw ZipError("the data is shorter than its declared size");
  if (crc_ != expected_crc_) throw ZipError("invalid checksum");
  return 0;
}

ZipArchive::ZipArchive(int fd) : fd_(fd) {
  std::uint64_t file_size = 0;
  if (const int e = platform::file_size(fd, &file_size)) {
    throw ZipError("failed to read the archive: " + platform::os_error_text(e));
  }

  std::size_t tail_size = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, kEndSize + 0xFFFF));
  if (tail_size < kEndSize) damaged("could not find the end of the central directory");
  std::vector<std::uint8_t> tail(tail_size);
  std::uint64_t tail_start = file_size - tail_size;
  read_at(fd, tail_start, tail.data(), tail_size);

  // The last record that points at a real directory wins, first among those whose comment ends
  // the file, then among all (some tools append bytes); a comment may hold look-alikes. Last, a
  // ZIP64 locator whose classic end record is gone.
  std::optional<DirectoryRecord> dir;
  auto take = [&](const DirectoryRecord& d) {
    if (d.entries == 0 || signature_at(fd, d.offset) == kCentralSig) {
      dir = d;
    } else if (std::uint64_t start = d.end - d.size; signature_at(fd, start) == kCentralSig) {
      base_ = start - d.offset;
      dir = d;
    }
  };
  for (int pass = 0; pass < 2 && !dir; ++pass) {
    for (std::size_t i = tail_size - kEndSize + 1; i-- > 0 && !dir;) {
      if (u32(&tail[i]) != kEndSig) continue;
      for (const auto& d : read_end_record(fd, file_size, tail_start + i, &tail[i], pass == 0)) {
        take(d);
        if (dir) break;
      }
    }
  }
  for (std::size_t i = tail_size - kZip64LocatorSize + 1; !dir && i-- > 0;) {
    if (u32(&tail[i]) != kZip64LocatorSig) continue;
    if (auto d = read_zip64_records(fd, tail_start + i)) take(*d);
  }
  if (!dir) damaged("could not find the end of the central directory");

  directory_start_ = base_ + dir->offset;
  std::vector<std::uint8_t> cd(static_cast<std::size_t>(dir->size));
  read_at(fd, directory_start_, cd.data(), cd.size());
  entries_.reserve(static_cast<std::size_t>(dir->entries));
  std::size_t p = 0;
  for (std::uint64_t i = 0; i < dir->entries; ++i) {
    if (cd.size() - p < kCentralSize) damaged("the central directory is truncated");
    const std::uint8_t* h = &cd[p];
    if (u32(h) != kCentralSig) damaged("bad central directory entry");
    std::size_t name_len = u16(h + 28), extra_len = u16(h + 30), comment_len = u16(h + 32);
    if (cd.size() - p - kCentralSize < name_len + extra_len + comment_len) {
      damaged("the central directory is truncated");
    }
    ZipEntry e;
    e.made_by = u16(h + 4);
    e.flags = u16(h + 8);
    e.method = u16(h + 10);
    e.crc32 = u32(h + 16);
    e.compressed_size = u32(h + 20);
    e.uncompressed_size = u32(h + 24);
    e.external_attributes = u32(h + 38);
    e.local_header_offset = u32(h + 42);
    const char* text = reinterpret_cast<const char*>(h + kCentralSize);
    e.raw_name.assign(text, name_len);
    std::string_view raw_comment(text + name_len + extra_len, comment_len);

    // ZIP64 values stand in the extra field for every 32-bit field that is saturated.
    const std::uint8_t* x = h + kCentralSize + name_len;
    for (std::size_t q = 0; q + 4 <= extra_len;) {
      std::uint16_t id = u16(x + q), len = u16(x + q + 2);
      if (q + 4 + len > extra_len) break;
      if (id == kZip64ExtraId) {
        const std::uint8_t* f = x + q + 4;
        std::size_t left = len;
        auto take = [&](std::uint64_t& field) {
          if (field != 0xFFFFFFFFu) return;
          if (left < 8) damaged("a ZIP64 field is missing");
          field = u64(f);
          f += 8;
          left -= 8;
        };
        take(e.uncompressed_size);
        take(e.compressed_size);
        take(e.local_header_offset);
        break;
      }
      q += 4 + len;
    }
    bool utf8 = (e.flags & kFlagUtf8) != 0;
    e.name = decode_entry_text(e.raw_name, utf8);
    e.comment = decode_entry_text(raw_comment, utf8);
    entries_.push_back(std::move(e));
    p += kCentralSize + name_len + extra_len + comment_len;
  }
}

EntryReader ZipArchive::open(std::size_t index) const {
  const ZipEntry& e = entries_[index];
  if (e.flags & kFlagEncrypted) throw ZipError("unsupported Zip archive: the entry is encrypted");
  if (!is_supported_method(e.method)) {
    throw ZipError("unsupported Zip archive: compression method " + std::to_string(e.method));
  }
  std::uint64_t at = base_ + e.local_header_offset;
  if (at > directory_start_ || directory_start_ - at < kLocalSize) damaged("local header out of bounds");
  std::uint8_t h[kLocalSize];
  read_at(fd_, at, h, sizeof h);
  if (u32(h) != kLocalSig) damaged("bad local file header");
  if (u16(h + 6) & kFlagEncrypted) throw ZipError("unsupported Zip archive: the entry is encrypted");
  if (u16(h + 8) != e.method) damaged("local header does not match the central directory");
  std::size_t name_len = u16(h + 26), extra_len = u16(h + 28);
  std::uint64_t data = at + kLocalSize + name_len + extra_len;
  if (data > directory_start_ || directory_start_ - data < e.compressed_size) damaged("entry data out of bounds");
  std::string local_name(name_len, '\0');
  read_at(fd_, at + kLocalSize, local_name.data(), name_len);
  if (local_name != e.raw_name) damaged("local header does not match the central directory");
  return EntryReader(make_decoder(e.method, e.flags, e.uncompressed_size, FileRange(fd_, data, e.compressed_size)),
                     e.crc32, e.uncompressed_size);
}

}  // namespace lanvora::services::zip
