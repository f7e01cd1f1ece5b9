// Extraction of a release archive into a program folder of its own: whatever the archive holds,
// nothing is written outside the folder lanvora/, nothing there is a link or carries more than
// the permission bits 0755, what lands there is no larger than the archive declares, and the
// call answers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "platform/exe_path.h"
#include "services/zip/extract_core_zip.h"
#include "services/zip/zip_archive.h"
#include "support/exe_path_override.h"

namespace fs = std::filesystem;

namespace {

// <root>/a/b/program/lanvora-game is the program; the archive lies in <root>. Names that climb
// out of lanvora/ by up to four levels land in a folder that is checked.
struct Layout {
  fs::path root, program, product, archive;
};

const Layout& layout() {
  static const Layout l = [] {
    std::string tmpl = (fs::temp_directory_path() / "lanvora-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    Layout l{tmpl, fs::path(tmpl) / "a" / "b" / "program", {}, fs::path(tmpl) / "input.zip"};
    l.product = l.program / "lanvora";
    fs::create_directories(l.program);
    lanvora::platform::override_exe_path_for_tests((l.program / "lanvora-game").string());
    return l;
  }();
  return l;
}

// The sizes the archive's directory declares, added up; 0 when it has none that can be read.
std::uint64_t declared_total(const fs::path& archive) {
  const int fd = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::uint64_t total = 0;
  try {
    lanvora::services::zip::ZipArchive zip(fd);
    for (std::size_t i = 0; i < zip.size(); ++i) total += zip.entry(i).uncompressed_size;
  } catch (const lanvora::services::zip::ZipError&) {
    total = 0;
  }
  ::close(fd);
  return total;
}

bool is_expected_outside(const Layout& l, const fs::path& p) {
  return p == l.archive || p == l.root / "a" || p == l.root / "a" / "b" || p == l.program || p == l.product;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Layout& l = layout();
  {
    std::ofstream out(l.archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)lanvora::services::extract_core_zip(l.archive.string());
  const std::uint64_t declared = declared_total(l.archive);
  std::uint64_t extracted = 0;

  for (auto it = fs::recursive_directory_iterator(l.root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    const auto rel = p.lexically_relative(l.product);
    const bool inside = !rel.empty() && *rel.begin() != "..";
    FUZZ_CHECK(inside || is_expected_outside(l, p), "nothing outside lanvora/");
    if (!inside) continue;
    struct stat st {};
    FUZZ_CHECK(::lstat(p.c_str(), &st) == 0, "an extracted file can be examined");
    FUZZ_CHECK(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode), "only files and folders");
    FUZZ_CHECK((st.st_mode & 07000) == 0 && (st.st_mode & 0022) == 0, "permission bits at most 0755");
    if (S_ISREG(st.st_mode)) extracted += static_cast<std::uint64_t>(st.st_size);
  }
  FUZZ_CHECK(extracted <= declared, "no more is written than the archive declares");
  fs::remove_all(l.product);
  return 0;
}
