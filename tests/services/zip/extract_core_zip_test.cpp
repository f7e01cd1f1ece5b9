/*
 * Tests `extract_core_zip` against fixture archives built by a Python generator script and shared
 * between test processes. Each test gets a new temporary root holding the target folder "lanvora",
 * with the exe path overridden to "lanvora-game" in the same root, and captures stdout so the
 * exact progress lines can be compared, with {T} standing for the target path. The tests cover
 * compression methods and ZIP64 variants, how names and modes are placed, replacing files and
 * links, removing leftover temporary files, and failures that must leave the earlier install
 * exactly as it was.
 */
#include "services/zip/extract_core_zip.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/exe_path.h"
#include "support/exe_path_override.h"
#include "support/file_io.h"

namespace fs = std::filesystem;
using lanvora::services::extract_core_zip;

namespace {

using lanvora::testing::read_file;
using lanvora::testing::write_file;

// The fixtures are made once per generator version and shared by the test processes, which
// CTest may run side by side: a lock file orders them.
const std::string& fixture_dir() {
  // Built once per process. The exclusive `flock` on "<dir>.lock" is held across both the stamp
  // check and the generation, so a second process waits and then finds the stamp current. Closing
  // the descriptor releases the lock.
  static const std::string dir = [] {
    const fs::path dir = LANVORA_ZIP_FIXTURES;
    fs::create_directories(dir.parent_path());
    int lock = ::open((dir.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    // An empty result makes every test fail in SetUp with the message there.
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) return std::string();
    const std::string generator = read_file(LANVORA_ZIPGEN);
    // The stamp holds a copy of the generator script, so any change to the script rebuilds the
    // fixtures.
    const fs::path stamp = dir / ".generator";
    bool ok = fs::exists(stamp) && read_file(stamp) == generator;
    if (!ok) {
      fs::remove_all(dir);
      // The interpreter, the script and the output folder are each single-quoted for the shell
      // that `std::system` runs.
      std::string command = std::string("'") + LANVORA_ZIP_PYTHON + "' '" + LANVORA_ZIPGEN + "' fixtures '" +
                            dir.string() + "'";
      ok = std::system(command.c_str()) == 0;
      // The stamp is written only after a successful run, so a failed or interrupted build is
      // redone next time.
      if (ok) write_file(stamp, generator);
    }
    ::close(lock);
    return ok ? dir.string() : std::string();
  }();
  return dir;
}

std::string fixture(const std::string& name) { return fixture_dir() + "/" + name; }

// `lstat` reports a link itself, not its target. The mask keeps the permission, set-id and sticky
// bits and drops the file type, and a missing path gives 0.
unsigned mode_of(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // scanned again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class ExtractCoreZip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(fixture_dir().empty()) << "making the zip fixtures failed (python3, 7zz, xz, zstd)";
    // `mkdtemp` replaces the XXXXXX in the string's own buffer, which is why `data()` is passed.
    std::string root = (fs::temp_directory_path() / "lanvora-zip-XXXXXX").string();
    ASSERT_NE(::mkdtemp(root.data()), nullptr);
    root_ = root;
    target_ = root_ / "lanvora";
    fs::create_directory(target_);
    // This gives the code under test an exe path inside this test's root.
    lanvora::platform::override_exe_path_for_tests((root_ / "lanvora-game").string());
  }
  void TearDown() override {
    // The override is reset so later tests start from the real exe path.
    lanvora::platform::override_exe_path_for_tests(std::nullopt);
    if (!root_.empty()) fs::remove_all(root_);
  }

  struct Run {
    std::optional<std::string> error;
    std::string out;
  };
  // Stdout is captured only around the call, so `out` holds exactly what the extraction printed.
  Run extract(const std::string& zip) {
    testing::internal::CaptureStdout();
    auto error = extract_core_zip(zip);
    return {error, testing::internal::GetCapturedStdout()};
  }

  std::set<std::string> installed() const {
    std::set<std::string> names;
    // Only top-level names are listed, since entries are placed flat in the target.
    for (const auto& e : fs::directory_iterator(target_)) names.insert(e.path().filename().string());
    return names;
  }
  // {T} in `text` stands for the target folder.
  std::string lines(const std::string& text) const { return replace_all(text, "{T}", target_.string()); }

  fs::path root_;
  fs::path target_;
};

// Every method fixture holds the same two payloads, and the target is emptied before each method.
TEST_F(ExtractCoreZip, InstallsEveryMethodFlatAndExecutable) {
  const std::string core = read_file(fixture("payload-core"));
  const std::string cli = read_file(fixture("payload-cli"));
  // zip64-broken-end and zip64-no-end: the classic end record is damaged or gone, the ZIP64 one
  // holds; lzma-dict: the headers claim a 4 GiB dictionary.
  for (const char* method : {"stored", "deflate", "deflate64", "bzip2", "lzma", "lzma-dict", "xz", "zstd", "zip64",
                             "zip64-broken-end", "zip64-no-end", "prefixed"}) {
    SCOPED_TRACE(method);
    fs::remove_all(target_);
    fs::create_directory(target_);
    Run run = extract(fixture(std::string("methods/") + method + ".zip"));
    EXPECT_EQ(run.error, std::nullopt);
    EXPECT_EQ(installed(), (std::set<std::string>{"lanvora-core", "lanvora-cli"}));
    EXPECT_TRUE(read_file(target_ / "lanvora-core") == core);
    EXPECT_TRUE(read_file(target_ / "lanvora-cli") == cli);
    EXPECT_EQ(mode_of(target_ / "lanvora-core"), 0755u);
    EXPECT_EQ(mode_of(target_ / "lanvora-cli"), 0755u);  // stored as 0644: the programs always run
    // The "File N " prefix is left out of the search, so the entry index may differ between
    // fixtures.
    EXPECT_NE(run.out.find(lines("extracted to \"pkg/lanvora-core\" (219540 bytes)\noutFilePath: {T}/lanvora-core\n")),
              std::string::npos)
        << run.out;
  }
}

// The entry's matches and distances go beyond what plain deflate allows, which only a Deflate64
// decoder handles.
TEST_F(ExtractCoreZip, Deflate64LongestMatchesAndFarthestDistances) {
  Run run = extract(fixture("methods/deflate64-long.zip"));
  ASSERT_EQ(run.error, std::nullopt);
  EXPECT_TRUE(read_file(target_ / "long.bin") == read_file(fixture("payload-long")));
}

TEST_F(ExtractCoreZip, EntriesOfSeveralZstandardFramesOrXzStreams) {
  for (const char* zip : {"methods/zstd-frames.zip", "methods/xz-streams.zip"}) {
    Run run = extract(fixture(zip));
    ASSERT_EQ(run.error, std::nullopt) << zip;
    EXPECT_TRUE(read_file(target_ / "lanvora-core") == read_file(fixture("payload-core"))) << zip;
  }
}

// The index counts every entry, so entries 1 to 7 print nothing here. Only the last path component
// is used, with "\" also taken as a separator, so the later "b/x.dll" replaces "a/x.dll".
// "a/../b.txt" lands as "b.txt", and the directory entry "docs/" gives an empty "docs".
TEST_F(ExtractCoreZip, PrintsItsLinesAndPlacesEntriesByLastName) {
  Run run = extract(fixture("names.zip"));
  ASSERT_EQ(run.error, std::nullopt);
  EXPECT_EQ(run.out, lines("File 0 comment: core build 1\n"
                           "File 0 extracted to \"pkg/lanvora-core\" (7 bytes)\n"
                           "outFilePath: {T}/lanvora-core\n"
                           "File 8 extracted to \"pkg\\lanvora-cli\" (3 bytes)\n"
                           "outFilePath: {T}/lanvora-cli\n"
                           "File 9 extracted to \"a/x.dll\" (7 bytes)\n"
                           "outFilePath: {T}/x.dll\n"
                           "File 10 extracted to \"b/x.dll\" (8 bytes)\n"
                           "outFilePath: {T}/x.dll\n"
                           "File 11 extracted to \"a/../b.txt\" (1 bytes)\n"
                           "outFilePath: {T}/b.txt\n"
                           "File 12 extracted to \"docs/\" (0 bytes)\n"
                           "outFilePath: {T}/docs\n"
                           "File 13 extracted to \"pkg/\xc3\xbcn\xc3\xaf.txt\" (1 bytes)\n"
                           "outFilePath: {T}/\xc3\xbcn\xc3\xaf.txt\n"
                           "File 14 extracted to \"pkg/mode0\" (1 bytes)\n"
                           "outFilePath: {T}/mode0\n"
                           "File 15 extracted to \"pkg/setuid\" (1 bytes)\n"
                           "outFilePath: {T}/setuid\n"));
  EXPECT_EQ(installed(), (std::set<std::string>{"lanvora-core", "lanvora-cli", "x.dll", "b.txt", "docs",
                                                "\xc3\xbcn\xc3\xaf.txt", "mode0", "setuid"}));
  EXPECT_EQ(read_file(target_ / "x.dll"), "second x");
  EXPECT_EQ(read_file(target_ / "lanvora-cli"), "cli");
  EXPECT_EQ(read_file(target_ / "docs"), "");
  // Unix modes are kept without set-id or group/other write bits; other systems' entries and
  // entries without a mode get 0644, except the two programs, which are always executable.
  EXPECT_EQ(mode_of(target_ / "lanvora-core"), 0755u);
  // The set-id bits of the "setuid" entry are dropped and its execute bits kept.
  EXPECT_EQ(mode_of(target_ / "setuid"), 0755u);
  EXPECT_EQ(mode_of(target_ / "lanvora-cli"), 0755u);
  EXPECT_EQ(mode_of(target_ / "mode0"), 0644u);
}

// Neither archive gives any output line or any placed file, and neither is an error.
TEST_F(ExtractCoreZip, ArchivesWithNothingToPlaceSucceedSilently) {
  for (const char* name : {"empty-archive.zip", "only-skipped.zip"}) {
    SCOPED_TRACE(name);
    Run run = extract(fixture(name));
    EXPECT_EQ(run.error, std::nullopt);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(installed().empty());
  }
}

// The archive is copied into the target and holds an entry named like itself. That entry is passed
// over and the archive stays byte for byte the same, so output starts at File 1.
TEST_F(ExtractCoreZip, SkipsAnEntryNamedLikeTheArchiveItself) {
  const fs::path archive = target_ / "own-name.zip";
  fs::copy_file(fixture("own-name.zip"), archive);
  const std::string before = read_file(archive);
  Run run = extract(archive.string());
  ASSERT_EQ(run.error, std::nullopt);
  EXPECT_TRUE(read_file(archive) == before);
  EXPECT_EQ(read_file(target_ / "lanvora-core"), "core");
  EXPECT_EQ(run.out, lines("File 1 extracted to \"pkg/lanvora-core\" (4 bytes)\noutFilePath: {T}/lanvora-core\n"));
}

// "lanvora-core" starts as a link to a file outside the target. `symlink_status` checks the path
// itself, which must now be a regular file, while the outside file is unchanged.
TEST_F(ExtractCoreZip, ReplacesExistingFilesAndLinksWithoutWritingThroughLinks) {
  const fs::path outside = root_ / "outside";
  write_file(outside, "outside");
  fs::create_symlink(outside, target_ / "lanvora-core");
  write_file(target_ / "lanvora-cli", "old cli");
  Run run = extract(fixture("methods/stored.zip"));
  ASSERT_EQ(run.error, std::nullopt);
  EXPECT_EQ(read_file(outside), "outside");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target_ / "lanvora-core")));
  EXPECT_TRUE(read_file(target_ / "lanvora-core") == read_file(fixture("payload-core")));
  EXPECT_TRUE(read_file(target_ / "lanvora-cli") == read_file(fixture("payload-cli")));
}

// "first.txt" was read well but is still not placed, because one bad entry cancels the whole
// extraction.
TEST_F(ExtractCoreZip, ACorruptEntryLeavesTheInstallAsItWas) {
  write_file(target_ / "lanvora-core", "good core");
  Run run = extract(fixture("crc.zip"));
  ASSERT_TRUE(run.error.has_value());
  EXPECT_EQ(*run.error, "failed to extract pkg/lanvora-core: invalid checksum");
  EXPECT_EQ(read_file(target_ / "lanvora-core"), "good core");
  // The declared size is printed before the data is found damaged; the good entry before it is
  // not placed either, and no temporary file is left.
  EXPECT_EQ(run.out, lines("File 0 extracted to \"pkg/first.txt\" (11 bytes)\noutFilePath: {T}/first.txt\n"
                           "File 1 extracted to \"pkg/lanvora-core\" (28000 bytes)\noutFilePath: {T}/lanvora-core\n"));
  EXPECT_EQ(installed(), (std::set<std::string>{"lanvora-core"}));
}

// A leftover temporary file and folder are removed. The folder locked with `flock` counts as in
// use, so it stays.
TEST_F(ExtractCoreZip, RemovesWhatKilledExtractionsLeftButNotARunningOnesFolder) {
  write_file(target_ / ".lanvora-unpack-AbC123", "half a core");
  fs::create_directory(target_ / ".lanvora-unpack-old");
  write_file(target_ / ".lanvora-unpack-old" / "0", "half a client");
  fs::create_directory(target_ / ".lanvora-unpack-held");
  int held = ::open((target_ / ".lanvora-unpack-held").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  Run run = extract(fixture("methods/stored.zip"));
  ::close(held);
  ASSERT_EQ(run.error, std::nullopt);
  EXPECT_EQ(installed(), (std::set<std::string>{"lanvora-core", "lanvora-cli", ".lanvora-unpack-held"}));
}

// Set or clear the immutable flag; false where the file system or the user cannot.
bool set_immutable(const fs::path& path, bool on) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

// "lanvora-core" is replaced first and then "lanvora-cli" cannot be. The core must get its old
// content back and no new names may remain.
TEST_F(ExtractCoreZip, AFileThatCannotBeReplacedPutsBackThosePlacedBeforeIt) {
  write_file(target_ / "lanvora-core", "old core");
  write_file(target_ / "lanvora-cli", "old cli");
  if (!set_immutable(target_ / "lanvora-cli", true)) GTEST_SKIP() << "no immutable files here";
  Run run = extract(fixture("methods/stored.zip"));
  // The flag is cleared before the assertions so TearDown can still delete the file if one of them
  // fails.
  set_immutable(target_ / "lanvora-cli", false);
  ASSERT_TRUE(run.error.has_value());
  EXPECT_EQ(*run.error, lines("couldn't create {T}/lanvora-cli: Operation not permitted (os error 1)"));
  EXPECT_EQ(read_file(target_ / "lanvora-core"), "old core");
  EXPECT_EQ(read_file(target_ / "lanvora-cli"), "old cli");
  EXPECT_EQ(installed(), (std::set<std::string>{"lanvora-core", "lanvora-cli"}));
}

// `prepare` changes the fresh target before the run. `installed` is the exact set of names left
// afterwards.
struct FailureCase {
  const char* archive;
  std::function<void(const fs::path& target)> prepare;
  std::string error;  // a part of the failure text
  std::set<std::string> installed;
  std::string out;  // the whole output, {T} for the target folder
};

TEST_F(ExtractCoreZip, FailuresEndTheExtractionAndPlaceNothing) {
  const std::string first = "File 0 extracted to \"pkg/first.txt\" (11 bytes)\noutFilePath: {T}/first.txt\n";
  // This builds the expected output for the bomb fixtures, whose entry 1 declares `size` bytes.
  const auto bomb = [&](const char* size) {
    return first + "File 1 extracted to \"pkg/bomb.bin\" (" + size + " bytes)\noutFilePath: {T}/bomb.bin\n";
  };
  const std::string core_lines = "extracted to \"pkg/lanvora-core\" (219540 bytes)\noutFilePath: {T}/lanvora-core\n";
  const auto nothing = [](const fs::path&) {};
  // Each failure must print exactly the expected lines. Lines for entries read before the failure
  // still appear, but nothing new is placed. In the "Is a directory" case, the folder made by
  // `prepare` is the only name left. The last case sets an empty exe path, so the product folder
  // cannot be found.
  const std::vector<FailureCase> cases = {
      {"not-a-zip.zip", nothing, "invalid Zip archive: could not find the end of the central directory", {}, ""},
      {"empty-file.zip", nothing, "invalid Zip archive", {}, ""},
      {"truncated.zip", nothing, "invalid Zip archive", {}, ""},
      {"missing.zip", nothing, "No such file or directory", {}, ""},
      {"encrypted.zip", nothing, "failed to open entry 1 (\"pkg/secret.bin\"): unsupported Zip archive: the entry is encrypted",
       {}, first},
      {"ppmd.zip", nothing, "unsupported Zip archive: compression method 98", {}, first},
      {"bad-local-header.zip", nothing, "invalid Zip archive: bad local file header", {}, first},
      {"corrupt-deflate.zip", nothing, "failed to extract pkg/lanvora-core: invalid deflate data", {},
       first + "File 1 " + core_lines},
      {"corrupt-deflate64.zip", nothing, "failed to extract pkg/lanvora-core: invalid Deflate64 data", {},
       "File 0 extracted to \"pkg/lanvora-cli\" (52890 bytes)\noutFilePath: {T}/lanvora-cli\nFile 1 " + core_lines},
      {"no-last-name.zip", nothing, "entry 1 has no file name: \"pkg/..\"", {},
       first + "File 1 extracted to \"pkg/..\" (0 bytes)\n"},
      // 1 MiB of zeros declared as 1 byte, 4 MiB as 1000; 3 bytes declared as 10 whose checksum
      // is that of the 3.
      {"bomb-deflate.zip", nothing, "failed to extract pkg/bomb.bin: the data is longer than its declared size", {},
       bomb("1")},
      {"bomb-zstd.zip", nothing, "failed to extract pkg/bomb.bin: the data is longer than its declared size", {},
       bomb("1000")},
      {"short.zip", nothing, "failed to extract pkg/bomb.bin: the data is shorter than its declared size", {},
       bomb("10")},
      {"lzma-dict-huge.zip", nothing,
       "failed to open entry 1 (\"pkg/bomb.bin\"): unsupported LZMA properties: a dictionary of 300000000 bytes", {},
       first},
      {"xz-dict.zip", nothing, "failed to extract pkg/bomb.bin: the XZ data needs more than the 268435456 bytes", {},
       bomb("5")},
      {"huge-declared.zip", nothing, "the archive declares more than 1073741824 bytes", {}, ""},
      {"methods/stored.zip", [](const fs::path& t) { fs::create_directory(t / "lanvora-core"); },
       "couldn't create {T}/lanvora-core: Is a directory", {"lanvora-core"}, "File 0 " + core_lines},
      {"methods/stored.zip", [](const fs::path&) { lanvora::platform::override_exe_path_for_tests(""); },
       "product folder", {}, "File 0 extracted to \"pkg/lanvora-core\" (219540 bytes)\n"
       "failed to get current exe path: No such file or directory (os error 2)\n"},
  };
  // The exe path is set again before and after each case, because `prepare` may change it, as the
  // last case does.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    fs::remove_all(target_);
    fs::create_directory(target_);
    lanvora::platform::override_exe_path_for_tests((root_ / "lanvora-game").string());
    c.prepare(target_);
    Run run = extract(fixture(c.archive));
    lanvora::platform::override_exe_path_for_tests((root_ / "lanvora-game").string());
    ASSERT_TRUE(run.error.has_value());
    // Only part of the error text is required, after {T} is expanded to the target path.
    EXPECT_NE(run.error->find(lines(c.error)), std::string::npos) << *run.error;
    EXPECT_EQ(installed(), c.installed);
    EXPECT_EQ(run.out, lines(c.out));
  }
}

}  // namespace
