// The zip reader: any file is read as an archive without fault; each entry's data is read to its
// end or to its first error (a ZipError, never anything else), and never gives more than the
// entry declares, nor, at its end, less.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "fuzz_check.h"
#include "services/zip/zip_archive.h"

using namespace lanvora::services::zip;

namespace {

// Enough to reach every decoder's end on what a small input can declare, bounded so one input
// cannot run for long.
constexpr std::uint64_t kReadLimit = 64u << 20;

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("fuzz-zip", MFD_CLOEXEC);
  if (fd < 0 || !write_all(fd, data, size)) std::abort();
  try {
    ZipArchive archive(fd);
    static std::uint8_t buf[1 << 16];
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < archive.size() && total < kReadLimit; ++i) {
      try {
        const std::uint64_t declared = archive.entry(i).uncompressed_size;
        EntryReader reader = archive.open(i);
        std::uint64_t produced = 0;
        while (total < kReadLimit) {
          const std::size_t n = reader.read(buf, sizeof buf);
          if (n == 0) {
            FUZZ_CHECK(produced == declared, "an entry that ends gave its declared size");
            break;
          }
          produced += n;
          total += n;
          FUZZ_CHECK(produced <= declared, "an entry gives no more than its declared size");
        }
      } catch (const ZipError&) {
      }
    }
  } catch (const ZipError&) {
  }
  ::close(fd);
  return 0;
}
