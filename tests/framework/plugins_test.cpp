/*
 * Tests the file-system, path, command-line, log and secret plugins through their registered
 * operations, each called with JSON arguments and judged by its answer. The fixture makes a
 * temporary root with an app folder as the resource directory and builds the UI capability's
 * access check for that environment. It then registers the fs and path plugins; the CLI, log and
 * secret tests build their own registry and environment instead. The checks cover mode masking,
 * copying, round trips under the resource folder, refused paths, path arithmetic, flag matching,
 * log filtering, the private key file and text decoding.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "framework/acl/acl.h"
#include "framework/log.h"
#include "framework/plugins/cli_plugin.h"
#include "framework/plugins/fs_plugin.h"
#include "framework/plugins/log_plugin.h"
#include "framework/plugins/path_plugin.h"
#include "framework/plugins/plugin_util.h"
#include "framework/plugins/secret_plugin.h"
#include "app/capability.h"
#include "plugin_test_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace lanvora::framework;
using namespace lanvora::framework::plugins;
using lanvora::framework::testing::Answer;
using lanvora::framework::testing::make_temp_dir;

// Every call made through this wrapper acts as the window "main".
Answer call(const PluginRegistry& registry, const std::string& op, json args) {
  return lanvora::framework::testing::call_op(registry, op, std::move(args));
}

class Plugins : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = make_temp_dir();
    res_ = root_ + "/app";
    fs::create_directories(res_);
    env_.resource_dir = res_;
    env_.identifier = "com.lanvora.test";
    // The access check is built from the UI capability for this environment; the refusals and the
    // runtime allowance in later tests depend on it.
    acl::make_access_check(lanvora::app::ui_capability(), env_);
    register_fs_plugin(registry_, env_);
    register_path_plugin(registry_, env_);
  }
  // Removes the whole temporary tree, including files made by the tests.
  void TearDown() override { fs::remove_all(root_); }

  Answer fs_call(const std::string& op, json args) { return call(registry_, "fs:" + op, std::move(args)); }

  std::string root_, res_;
  PluginEnv env_;
  PluginRegistry registry_;
};

// A page's files are data: they take its read and write bits, never execute or set-id bits.
TEST_F(Plugins, ModesFromAPageKeepTheReadAndWriteBitsOnly) {
  // A zero umask makes the resulting modes show only what the operation keeps, not what the
  // process mask removes; the old mask is restored after the loop.
  const mode_t old_mask = ::umask(0);
  struct Case {
    const char* op;
    const char* path;
    int mode;
    mode_t made;
  };
  // For example, 06755 becomes 0644 (set-id and execute bits dropped), 0700 becomes 0600, and a
  // directory made with 07777 keeps 0777, losing only the sticky and set-id bits.
  for (const Case& c : {Case{"write_file", "set-id", 06755, 0644}, Case{"write_file", "plain", 0640, 0640},
                        Case{"write_file", "owner-run", 0700, 0600}, Case{"write_text_file", "script", 0777, 0666},
                        Case{"mkdir", "sticky", 07777, 0777}, Case{"mkdir", "dir", 0750, 0750}}) {
    json args = {{"path", res_ + "/" + c.path}, {"mode", c.mode}};
    // write_file takes its contents as an array of byte values, write_text_file as a string.
    if (std::string(c.op) == "write_file") args["contents"] = json::array({1});
    if (std::string(c.op) == "write_text_file") args["contents"] = "#!/bin/sh\n";
    ASSERT_TRUE(fs_call(c.op, args).ok) << c.path;
    struct stat st;
    ASSERT_EQ(::stat((res_ + "/" + c.path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.made) << c.path;
  }
  ::umask(old_mask);
}

TEST_F(Plugins, WritingOverOrCopyingAProgramLeavesNoExecuteBit) {
  const std::string core = res_ + "/lanvora/core";
  fs::create_directories(res_ + "/lanvora");
  auto make_program = [&] {
    std::ofstream(core) << "ELF";
    // Owner read, write and execute plus group read and execute give mode 0750.
    fs::permissions(core, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  };
  auto mode_of = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777u;
  };
  make_program();
  EXPECT_TRUE(fs_call("write_text_file", {{"path", core}, {"contents", "#!/bin/sh\n"}}).ok);
  // Overwriting keeps the read and write bits (0640) but drops every execute bit.
  EXPECT_EQ(mode_of(core), 0640u);
  make_program();
  EXPECT_TRUE(fs_call("write_file", {{"path", core}, {"contents", {10}}, {"append", true}}).ok);
  EXPECT_EQ(mode_of(core), 0640u);

  // A copy keeps the source's read and write bits; the source itself stays a program.
  make_program();
  const std::string copy = res_ + "/lanvora/copy";
  for (int round = 0; round < 2; ++round) {  // a new file, then over the one made
    EXPECT_TRUE(fs_call("copy_file", {{"fromPath", core}, {"toPath", copy}}).ok);
    EXPECT_EQ(mode_of(copy), 0640u);
    // Each round, the copy has 0640 while the source keeps 0750, both for a new copy and for one
    // that replaces the earlier copy.
    EXPECT_EQ(mode_of(core), 0750u);
  }
  std::ifstream in(copy);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ELF");

  // A copy onto itself would empty the file: it is refused and the file keeps its bytes.
  auto self = fs_call("copy_file", {{"fromPath", core}, {"toPath", core}});
  // The refusal text has the form of an OS error with errno 17, and the source keeps its 3 bytes.
  EXPECT_EQ(self.value, "failed to copy " + core + " to " + core + ": File exists (os error 17)");
  EXPECT_EQ(fs::file_size(core), 3u);
  // A directory and a missing file are both refused as copy sources.
  EXPECT_FALSE(fs_call("copy_file", {{"fromPath", res_ + "/lanvora"}, {"toPath", copy}}).ok);
  EXPECT_FALSE(fs_call("copy_file", {{"fromPath", res_ + "/none"}, {"toPath", copy}}).ok);
}

TEST_F(Plugins, FileSystemRoundTripsUnderTheProgramFolder) {
  const json base = {{"baseDir", "resource"}};
  // Merges the extra fields into the base, so every call carries baseDir "resource".
  auto with = [&](json extra) {
    json a = base;
    a.update(extra);
    return a;
  };
  EXPECT_TRUE(fs_call("mkdir", with({{"path", "lanvora/config/.admin"}, {"recursive", true}})).ok);
  EXPECT_TRUE(fs_call("exists", with({{"path", "lanvora/config/.admin"}})).value.get<bool>());
  EXPECT_FALSE(fs_call("exists", with({{"path", "lanvora/missing"}})).value.get<bool>());

  // Text with non-ASCII characters must come back byte for byte.
  const std::string text = "{\n    \"networkName\": \"房间\"\n}";
  EXPECT_TRUE(fs_call("write_text_file", with({{"path", "lanvora/config.json"}, {"contents", text}})).ok);
  EXPECT_EQ(fs_call("read_text_file", with({{"path", "lanvora/config.json"}})).value, text);

  // Bytes travel as JSON numbers in the range 0..255.
  const json bytes = {0, 1, 200, 255, 10};
  EXPECT_TRUE(fs_call("write_file", with({{"path", "lanvora/config/.admin/room"}, {"contents", bytes}})).ok);
  EXPECT_EQ(fs_call("read_file", with({{"path", "lanvora/config/.admin/room"}})).value, bytes);
  EXPECT_EQ(fs_call("stat", with({{"path", "lanvora/config/.admin/room"}})).value["size"], 5);
  // 256 is outside a byte, so the whole write is refused.
  EXPECT_FALSE(fs_call("write_file", with({{"path", "lanvora/x"}, {"contents", {1, 256}}})).ok);

  auto listing = fs_call("read_dir", with({{"path", "lanvora"}}));
  ASSERT_TRUE(listing.ok) << listing.value;
  // JSON arrays compare element by element, so the listing must come in exactly this order.
  EXPECT_EQ(listing.value, json::parse(R"([{"name":"config","isDirectory":true,"isFile":false,"isSymlink":false},
      {"name":"config.json","isDirectory":false,"isFile":true,"isSymlink":false}])"));

  // Each path takes its own base: the old path is relative to the resource folder, while the new
  // path is absolute.
  EXPECT_TRUE(fs_call("rename", {{"oldPath", "lanvora/config.json"}, {"oldPathBaseDir", "resource"},
                                 {"newPath", res_ + "/lanvora/old.json"}})
                  .ok);
  EXPECT_TRUE(fs_call("remove", with({{"path", "lanvora/old.json"}})).ok);
  auto gone = fs_call("remove", with({{"path", "lanvora/old.json"}}));
  EXPECT_FALSE(gone.ok);
  // Removing what is already gone fails with the OS error text and the resolved absolute path.
  EXPECT_EQ(gone.value, "failed to remove " + res_ + "/lanvora/old.json: No such file or directory (os error 2)");
  // A directory with contents is refused unless recursive is set.
  EXPECT_FALSE(fs_call("remove", with({{"path", "lanvora/config"}})).ok);  // not empty
  EXPECT_TRUE(fs_call("remove", with({{"path", "lanvora/config"}, {"recursive", true}})).ok);
  EXPECT_FALSE(fs::exists(res_ + "/lanvora/config"));
}

TEST_F(Plugins, FileSystemRefusalsAndThePickedCover) {
  const std::string home = root_ + "/home";
  fs::create_directories(home);
  std::ofstream(home + "/cover.PNG") << "img";
  // HOME points at a temporary folder so the "home" base resolves inside it.
  setenv("HOME", home.c_str(), 1);

  auto listing = fs_call("read_dir", {{"path", ""}, {"baseDir", "home"}});
  EXPECT_FALSE(listing.ok);
  // The home folder itself is forbidden, and the refusal shows the resolved path.
  EXPECT_EQ(listing.value, "forbidden path: " + home);
  // A relative path with no base directory is checked as given and refused.
  EXPECT_EQ(fs_call("read_dir", {{"path", "lanvora"}}).value, "forbidden path: lanvora");
  EXPECT_EQ(fs_call("read_dir", {{"path", "x"}, {"baseDir", "nowhere"}}).value, "unknown base directory: nowhere");
  // The existence test reaches a game's executable wherever it lies.
  EXPECT_EQ(fs_call("exists", {{"path", home + "/cover.PNG"}, {"baseDir", "resource"}}).value, true);

  fs::create_directories(res_ + "/lanvora/gameList");
  const json copy = {{"fromPath", home + "/cover.PNG"},
                     {"toPath", "lanvora/gameList/1.PNG"},
                     {"toPathBaseDir", "resource"}};
  // Reading from the home folder is refused until that exact file is allowed at runtime below.
  EXPECT_EQ(fs_call("copy_file", copy).value, "forbidden path: " + home + "/cover.PNG");
  acl::allow_path_at_runtime(home + "/cover.PNG");
  EXPECT_TRUE(fs_call("copy_file", copy).ok);
  // A second copy to the same target replaces the first one.
  EXPECT_TRUE(fs_call("copy_file", copy).ok);  // replaces the earlier copy
  std::ifstream in(res_ + "/lanvora/gameList/1.PNG");
  std::string got;
  in >> got;
  EXPECT_EQ(got, "img");
}

TEST_F(Plugins, PathsHoldingANulReachNoOperation) {
  using namespace std::string_literals;
  const std::string home = root_ + "/home";
  fs::create_directories(home);
  std::ofstream(home + "/notes.txt") << "private";
  // The s suffix keeps the embedded NUL. Code that stopped at the NUL would see home/notes.txt,
  // while the full text normalizes to root/app/x inside the resource folder; both readings must be
  // refused.
  const std::string sneaky = home + "/notes.txt\0/../../app/x"s;
  const std::string refusal = "invalid path: a path cannot contain a NUL character";
  for (const auto& [op, args] : std::vector<std::pair<std::string, json>>{
           {"read_text_file", {{"path", sneaky}}},
           {"read_dir", {{"path", root_ + "\0/app"s}}},
           {"write_text_file", {{"path", sneaky}, {"data", "overwritten"}}},
           {"remove", {{"path", sneaky}}},
           {"exists", {{"path", sneaky}}},
           {"copy_file", {{"fromPath", sneaky}, {"toPath", res_ + "/copy"}}},
       }) {
    auto answer = fs_call(op, args);
    EXPECT_FALSE(answer.ok) << op;
    // Every operation answers with the same NUL refusal.
    EXPECT_EQ(answer.value, refusal) << op;
  }
  std::ifstream in(home + "/notes.txt");
  std::string got;
  in >> got;
  // The file under home still holds its original word, so no write reached it.
  EXPECT_EQ(got, "private");
}

TEST_F(Plugins, PathRules) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {pathops::join({res_, "lanvora/cache/"}), res_ + "/lanvora/cache/"},
      {pathops::join({"/a/", "./b", "../c"}), "/a/c"},
      {pathops::join({"", ""}), "."},
      {pathops::normalize("a//b/../../.."), ".."},
      {pathops::normalize("/../x/"), "/x/"},
      {pathops::resolve({"x", "../y"}, "/cwd"), "/cwd/y"},
      {pathops::resolve({"/a", "/b/", "c"}, "/cwd"), "/b/c"},
      {pathops::dirname("/a/b/"), "/a"},
      {pathops::dirname("a"), "."},
      {pathops::basename("/games/Game.lnk"), "Game.lnk"},
      {pathops::basename("/games/dir/"), "dir"},
      {pathops::basename("/games/Game.lnk", ".lnk"), "Game"},
      {pathops::extname("/covers/cover.JPG"), "JPG"},
      {pathops::extname("/a.b/noext"), ""},
      {pathops::extname(".hidden"), ""},
      {pathops::extname("x.tar.gz"), "gz"},
  };
  // Worked cases: normalize("a//b/../../..") gives ".." because a relative path keeps a ".." it
  // cannot cancel; "/../x/" gives "/x/" because ".." at the root stays at the root. resolve stops
  // at the last absolute part, "/b/". extname returns the suffix without its dot and is empty for
  // ".hidden".
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);

  // Without a path, the resource base resolves to the folder itself; with one, the path is
  // appended and its trailing slash kept.
  EXPECT_EQ(call(registry_, "path:resolve_directory", {{"directory", "resource"}}).value, res_);
  EXPECT_EQ(call(registry_, "path:resolve_directory", {{"directory", "resource"}, {"path", "lanvora/"}}).value,
            res_ + "/lanvora/");
  EXPECT_EQ(call(registry_, "path:join", {{"paths", {res_, "lanvora/gameList/"}}}).value, res_ + "/lanvora/gameList/");
  EXPECT_EQ(call(registry_, "path:basename", {{"path", "/x/y.exe"}}).value, "y.exe");
  EXPECT_EQ(call(registry_, "path:is_absolute", {{"path", "x"}}).value, false);
  // paths must be an array; a string is refused.
  EXPECT_FALSE(call(registry_, "path:join", {{"paths", "x"}}).ok);
}

TEST(CliPlugin, MatchesTheDeclaredFlag) {
  const json settings = {{"description", "lanvora game CLI Plugin"},
                         {"args", {{{"name", "task-auto-start"}, {"description", "lanvora game autostart"}}}}};
  // A declared flag that is absent still appears, with value false, 0 occurrences and a null
  // subcommand.
  EXPECT_EQ(cli_matches({"lanvora-game"}, settings),
            json::parse(R"({"args":{"task-auto-start":{"value":false,"occurrences":0}},"subcommand":null})"));
  // The undeclared --other is ignored and does not stop matching of the declared flag.
  EXPECT_EQ(cli_matches({"lanvora-game", "--other", "--task-auto-start"}, settings)["args"]["task-auto-start"],
            json::parse(R"({"value":true,"occurrences":1})"));
  // Arguments after "--" are not read as flags.
  EXPECT_EQ(cli_matches({"lanvora-game", "--", "--task-auto-start"}, settings)["args"]["task-auto-start"]["value"],
            false);

  PluginRegistry registry;
  PluginEnv env;
  // The registered operation matches against env.argv, not the settings alone.
  env.argv = {"lanvora-game", "--task-auto-start"};
  register_cli_plugin(registry, env, settings);
  EXPECT_EQ(call(registry, "cli:cli_matches", json::object()).value["args"]["task-auto-start"]["value"], true);
}

TEST(LogPlugin, ForwardsWhatTheLevelLetsPass) {
  log::Settings settings;
  settings.level = log::Level::Error;
  // install returns nothing on success; with the level set to Error, only level-5 records pass.
  ASSERT_EQ(log::install(settings), std::nullopt);
  std::vector<log::Record> seen;
  const int sink = log::add_sink([&](const log::Record& r) { seen.push_back(r); });

  PluginRegistry registry;
  register_log_plugin(registry, PluginEnv{});
  // Levels 3 and 4 are below Error: the calls succeed, but nothing reaches the sink.
  EXPECT_TRUE(call(registry, "log:log", {{"level", 3}, {"message", "scaleFactor 1.5"}, {"location", "x@a.js:1:2"}}).ok);
  EXPECT_TRUE(call(registry, "log:log", {{"level", 5}, {"message", "boom"}, {"location", "f@app.js:3:4"}}).ok);
  EXPECT_TRUE(call(registry, "log:log", {{"level", 4}, {"message", "careful"}}).ok);
  // An out-of-range level and a missing message are refused rather than logged.
  EXPECT_FALSE(call(registry, "log:log", {{"level", 6}, {"message", "x"}}).ok);
  EXPECT_FALSE(call(registry, "log:log", {{"level", 5}}).ok);
  log::remove_sink(sink);
  // Restores default settings so later tests log as usual.
  log::install(log::Settings{});

  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].level, log::Level::Error);
  EXPECT_EQ(seen[0].message, "boom");
  // The target is "webview:" followed by the given location.
  EXPECT_EQ(seen[0].target, "webview:f@app.js:3:4");
}

TEST(SecretPlugin, KeyIsPrivateAndReused) {
  const std::string root = make_temp_dir();
  // The key file goes under XDG_DATA_HOME/<identifier>/secret.key, here inside the temporary
  // folder.
  setenv("XDG_DATA_HOME", root.c_str(), 1);
  PluginEnv env;
  env.identifier = "com.lanvora.test";
  PluginRegistry registry;
  register_secret_plugin(registry, env);

  auto first = call(registry, "secret:get_key", json::object());
  ASSERT_TRUE(first.ok) << first.value;
  ASSERT_EQ(first.value.size(), 32u);
  const std::string file = root + "/com.lanvora.test/secret.key";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // A second call reads the stored key back instead of making a new one.
  EXPECT_EQ(call(registry, "secret:get_key", json::object()).value, first.value);

  // A widened mode is narrowed again; a damaged key is replaced by a new one.
  chmod(file.c_str(), 0644);
  EXPECT_EQ(call(registry, "secret:get_key", json::object()).value, first.value);
  stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Truncating the file to 5 bytes makes it a damaged key, which must be replaced by a new 32-byte
  // key that has the private mode again.
  std::ofstream(file, std::ios::trunc) << "short";
  auto renewed = call(registry, "secret:get_key", json::object());
  ASSERT_TRUE(renewed.ok);
  EXPECT_EQ(renewed.value.size(), 32u);
  EXPECT_NE(renewed.value, first.value);
  stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  // Unsets the variable so later tests do not write keys into the removed folder.
  unsetenv("XDG_DATA_HOME");
  fs::remove_all(root);
}

TEST(TextDecoding, NamedEncodingsAndBrokenBytes) {
  EXPECT_EQ(decode_text("\xC4\xE3\xBA\xC3 ok", "gb2312"), "你好 ok");
  // Encoding names match without regard to case.
  EXPECT_EQ(decode_text("\xC4\xE3\xBA\xC3", "GBK"), "你好");
  // A lone lead byte at the end cannot be decoded and becomes U+FFFD, whose UTF-8 form is EF BF
  // BD.
  EXPECT_EQ(decode_text("a\xC4", "gbk"), "a\xEF\xBF\xBD");
  // An invalid byte in UTF-8 input is replaced, while the valid é before it is kept.
  EXPECT_EQ(decode_text("caf\xC3\xA9 \xFF", "utf-8"), "caf\xC3\xA9 \xEF\xBF\xBD");
  // An unknown encoding name gives no result rather than a guessed decoding.
  EXPECT_EQ(decode_text("x", "no-such-encoding"), std::nullopt);
}

}  // namespace
