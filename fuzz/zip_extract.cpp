// Extraction of a release archive into a program folder of its own: whatever the archive holds,
// nothing is written outside the folder lanvora/, nothing there is a link or carries more than
// the permission bits 0755, and the call answers.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_check.h"
#include "platform/exe_path.h"
#include "services/zip/extract_core_zip.h"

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
  }
  fs::remove_all(l.product);
  return 0;
}
