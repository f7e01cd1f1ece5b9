/*
 * Tests the access-control layer against a temporary program folder: which window labels may call
 * which operations, how shell commands and their arguments are checked and rewritten, and how
 * file-system paths are resolved through dots, links and NUL bytes before scope checks. They also
 * cover paths added while running, the cover-image asset scope, and decoding asset URLs. Each
 * fixture test calls install() to build a fresh check and then questions the authority that became
 * active. Paths added at runtime are held in memory, and a later install() drops them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <fstream>

#include "framework/acl/acl.h"
#include "framework/asset_scope.h"
#include "app/capability.h"
#include "plugin_test_support.h"

namespace {

namespace fs = std::filesystem;
using lanvora::app::ui_capability;
using nlohmann::json;
using lanvora::framework::PluginCall;
using lanvora::framework::PluginEnv;
using namespace lanvora::framework::acl;

// A program folder with lanvora/ in it, and a folder beside it that is outside every scope.
class ProgramFolder : public ::testing::Test {
 protected:
  // Builds root/app/lanvora with gameList and config/.admin inside, and root/outside holding a
  // file that no scope covers. resource_dir points at root/app.
  void SetUp() override {
    root_ = lanvora::framework::testing::make_temp_dir();
    res_ = root_ + "/app";
    outside_ = root_ + "/outside";
    fs::create_directories(res_ + "/lanvora/gameList");
    fs::create_directories(res_ + "/lanvora/config/.admin");
    fs::create_directories(outside_);
    // Real files are needed because the scope checks resolve links and real paths, and some cases
    // open or pick these files.
    std::ofstream(outside_ + "/secret.txt") << "x";
    std::ofstream(res_ + "/lanvora/gameList/1.png") << "png";
    env_.resource_dir = res_;
    env_.identifier = "com.lanvora.test";
  }
  // Removes the whole temporary tree, including any links a test created.
  void TearDown() override { fs::remove_all(root_); }

  // Wraps asset_in_scope with this fixture's program folder, so tests can check the asset scope
  // after runtime additions.
  bool asset_in_scope_probe(const std::string& path) const {
    return lanvora::framework::asset_in_scope(path, res_);
  }

  // The check it returns is discarded; building it is what makes a new authority active, and that
  // authority is returned.
  std::shared_ptr<Authority> install() {
    make_access_check(ui_capability(), env_);
    return active_authority();
  }

  std::string root_, res_, outside_;
  PluginEnv env_;
};

TEST_F(ProgramFolder, GrantCoversTheTenWindowsAndOnlyTheListedOperations) {
  // The check returns std::nullopt to allow a call, or the refusal text to refuse it.
  auto check = make_access_check(ui_capability(), env_);
  struct Case {
    std::string op, label;
    bool allowed;
  } cases[] = {
      {"fs:write_text_file", "storage-listener", true},  // the hidden window has main's rights
      {"window:show", "main", true},
      {"webview:create_webview_window", "gameList", true},
      {"shell:execute", "tool", true},
      {"cli:cli_matches", "main", true},
      {"secret:get_key", "advance", true},
      {"window-state:save_window_state", "log", true},
      {"shell:kill", "main", false},
      {"shell:stdin_write", "tool", false},
      {"window:center", "main", false},
      {"window:set_title", "member", false},
      {"fs:nonexistent", "main", false},
      {"window:show", "intruder", false},  // a label outside the grant gets nothing
      {"fs:read_dir", "Main", false},      // labels match exactly
  };
  for (const auto& c : cases) {
    // Arguments are empty, so only the operation name and the window label decide each case.
    PluginCall call{c.op, c.label, nlohmann::json::object(), {}};
    auto refusal = check(call);
    if (c.allowed)
      EXPECT_EQ(refusal, std::nullopt) << c.op << " from " << c.label;
    else
      EXPECT_EQ(refusal, "Command " + c.op + " not allowed by ACL") << c.op << " from " << c.label;
  }
}

TEST_F(ProgramFolder, RemotePagesAndDeniedOperationsAreRefused) {
  // The third argument is a predicate on the whole call. It returns false for "log", which refuses
  // even an operation the grant allows for that window.
  auto check = make_access_check(ui_capability(), env_, [](const PluginCall& c) { return c.window_label != "log"; });
  EXPECT_EQ(check({"window:show", "log", {}, {}}), "Command window:show not allowed by ACL");
  EXPECT_EQ(check({"window:show", "main", {}, {}}), std::nullopt);

  Capability cap = ui_capability();
  // A deny entry overrides the grant for fs:remove, while fs:mkdir, which is not denied, stays
  // allowed.
  cap.deny = {"fs:remove"};
  Authority a(cap, res_);
  EXPECT_EQ(a.check_call("fs:remove", "main", true), "Command fs:remove not allowed by ACL");
  EXPECT_EQ(a.check_call("fs:mkdir", "main", true), std::nullopt);
}

TEST_F(ProgramFolder, ShellArgumentRules) {
  auto a = install();
  const std::string lanvora = res_ + "/lanvora";
  // The rule is built from the escaped program folder, so the expected messages repeat it exactly.
  // Only the folder itself or one of the five listed subfolders passes, each with an optional
  // trailing slash.
  const std::string explorer_rule = "^" + regex_escape(res_) + "/lanvora(/(cache|config|config/\\.admin|gameList|logs))?/?$";
  const std::string address_rule = "^[A-Za-z0-9.:%_][A-Za-z0-9.:%_-]*$";
  struct Case {
    ShellKind kind;
    std::string name;
    nlohmann::json args;
    // An empty error means allowed; "?" means refused with any message.
    std::string error;  // "" = allowed
    // The program and arguments the allowed command would run with. The program is empty where the
    // scope names none.
    std::string program = {};
    std::vector<std::string> run_args = {};
  };
  // explorer becomes xdg-open with its single path, netsh passes through with no program, and
  // ping's "-n" becomes "-c". Execute and Spawn have separate command lists, so ping is unknown to
  // Spawn and ForceBindIP is unknown to Execute.
  const Case cases[] = {
      {ShellKind::Execute, "explorer", {lanvora + "/cache/"}, "", "xdg-open", {lanvora + "/cache/"}},
      {ShellKind::Execute, "explorer", {lanvora}, "", "xdg-open", {lanvora}},
      {ShellKind::Execute, "explorer", {lanvora + "/config/.admin/"}, "", "xdg-open", {lanvora + "/config/.admin/"}},
      {ShellKind::Execute, "explorer", {lanvora + "/cache", "x"}, "Scoped command explorer received arguments in an unexpected format"},
      {ShellKind::Execute, "explorer", {"/home/user"}, "Scoped command argument at position 0 was found, but failed regex validation " + explorer_rule},
      {ShellKind::Execute, "explorer", {lanvora + "/../.."}, "Scoped command argument at position 0 was found, but failed regex validation " + explorer_rule},
      {ShellKind::Execute, "explorer", nlohmann::json::array(), "Scoped command argument at position 0 must match regex validation " + explorer_rule + " but it was not found"},
      {ShellKind::Execute, "explorer", {{"path", lanvora}}, "Scoped command explorer received arguments in an unexpected format"},
      {ShellKind::Execute, "explorer", {1}, "Scoped command explorer received arguments in an unexpected format"},
      {ShellKind::Execute, "netsh", {"interface", "ipv4", "set", "interface", "lvgame", "metric=", "1"}, "", "", {"interface", "ipv4", "set", "interface", "lvgame", "metric=", "1"}},
      {ShellKind::Execute, "netsh", {"interface", "ipv4", "set", "interface", "lvgame", "metric=", "abc"}, "Scoped command argument at position 6 was found, but failed regex validation ^[0-9]{1,4}$"},
      {ShellKind::Execute, "netsh", {"interface", "ipv4", "set", "interface", "lvgame", "metric=", "10000"}, "Scoped command argument at position 6 was found, but failed regex validation ^[0-9]{1,4}$"},
      {ShellKind::Execute, "netsh", {"interface", "ipv4", "set", "interface", "", "metric=", "1"}, "Scoped command argument at position 4 was found, but failed regex validation ^.+$"},
      {ShellKind::Execute, "netsh", {"interface", "ipv4", "show", "interface"}, "", "", {"interface", "ipv4", "show", "interface"}},
      {ShellKind::Execute, "netsh", {"advfirewall", "set", "allprofiles", "state", "off"}, "", "", {"advfirewall", "set", "allprofiles", "state", "off"}},
      {ShellKind::Execute, "netsh", {"advfirewall", "set", "allprofiles", "state", "on"}, "Scoped command argument at position 4 was found, but failed regex validation ^off$"},
      {ShellKind::Execute, "ping", {"-n", "1", "10.126.126.1"}, "", "ping", {"-c", "1", "10.126.126.1"}},
      {ShellKind::Execute, "ping", {"-n", "1", "fe80::1%eth0"}, "", "ping", {"-c", "1", "fe80::1%eth0"}},
      {ShellKind::Execute, "ping", {"-n", "1", "-f"}, "Scoped command argument at position 2 was found, but failed regex validation " + address_rule},
      {ShellKind::Execute, "ping", {"-n", "1", "a;reboot"}, "Scoped command argument at position 2 was found, but failed regex validation " + address_rule},
      {ShellKind::Execute, "ping", {"-n", "5", "10.0.0.1"}, "Scoped command argument at position 1 was found, but failed regex validation ^1$"},
      {ShellKind::Execute, "powershell", {"-c", "x"}, "Scoped command powershell not found"},
      {ShellKind::Execute, "ls", {"-la"}, "Scoped command ls not found"},
      {ShellKind::Execute, "ForceBindIP", {"10.126.126.2", "C:\\Games\\game.exe"}, "Scoped command ForceBindIP not found"},
      {ShellKind::Spawn, "ping", {"-n", "1", "10.0.0.1"}, "Scoped command ping not found"},
      {ShellKind::Spawn, "ForceBindIP", {"10.126.126.2", "C:\\Games\\game.exe"}, "", "", {"10.126.126.2", "C:\\Games\\game.exe"}},
      {ShellKind::Spawn, "ForceBindIP64", {"-i", "{4D36E972-E325-11CE-BFC1-08002BE10318}", "C:\\g.exe"}, "", "", {"-i", "{4D36E972-E325-11CE-BFC1-08002BE10318}", "C:\\g.exe"}},
      {ShellKind::Spawn, "ForceBindIP64", {"256.1.1.1", "C:\\g.exe"}, "?"},
      {ShellKind::Spawn, "ForceBindIP", {"-i", "10.0.0.1"}, "?"},
  };
  // The launcher runs in the user's locale; the rules hold in a byte locale and a UTF-8 one.
  for (const char* locale : {"C", "C.UTF-8"}) {
    for (const auto& c : cases) {
      // An ASSERT here stops the test if a locale is missing on the machine, rather than checking
      // the rules in the wrong locale.
      ASSERT_NE(setlocale(LC_ALL, locale), nullptr);
      auto r = a->check_shell(c.kind, c.name, c.args);
      const std::string what = std::string(locale) + ": " + c.name + " " + c.args.dump();
      if (c.error.empty()) {
        // Index 0 of the result holds the run plan and index 1 the refusal text, which is printed
        // when a case that should pass is refused.
        ASSERT_EQ(r.index(), 0u) << what << ": " << std::get<1>(r);
        EXPECT_EQ(std::get<0>(r).program, c.program) << what;
        EXPECT_EQ(std::get<0>(r).args, c.run_args) << what;
      } else {
        ASSERT_EQ(r.index(), 1u) << what;
        if (c.error != "?") {
          EXPECT_EQ(std::get<1>(r), c.error) << what;
        }
      }
    }
  }
  // Puts the C locale back so later tests in the same process do not run under C.UTF-8.
  setlocale(LC_ALL, "C");
}

TEST_F(ProgramFolder, LongArgumentsAreCheckedWithoutDeepRecursion) {
  auto a = install();
  // Each argument is 1 << 20 = 1048576 bytes long. The netsh name must pass its "^.+$" rule, and
  // the ping address must fail on its trailing ';', both without exhausting the stack.
  const json netsh = {"interface", "ipv4", "set", "interface", std::string(1 << 20, 'n'), "metric=", "1"};
  EXPECT_EQ(a->check_shell(ShellKind::Execute, "netsh", netsh).index(), 0u);
  EXPECT_EQ(a->check_shell(ShellKind::Execute, "ping", {"-n", "1", std::string(1 << 20, 'a') + ";"}).index(), 1u);
}

TEST_F(ProgramFolder, ProgramFolderReachedThroughALink) {
  const std::string link = root_ + "/app-link";
  // The grant is then built from a link to the program folder rather than the folder itself.
  ASSERT_EQ(symlink(res_.c_str(), link.c_str()), 0);
  env_.resource_dir = link;
  auto a = install();
  // Both the link spelling and the real path pass, so both the grant and the checked paths are
  // compared after resolving links.
  for (const auto& dir : {link, res_}) {
    EXPECT_EQ(a->check_shell(ShellKind::Execute, "explorer", {dir + "/lanvora/logs/"}).index(), 0u) << dir;
    EXPECT_EQ(a->check_fs_path("write_text_file", dir + "/lanvora/config.json"), std::nullopt) << dir;
  }
  // root_/lanvora sits beside the link, not behind it, so it is refused.
  EXPECT_EQ(a->check_shell(ShellKind::Execute, "explorer", {root_ + "/lanvora"}).index(), 1u);
}

TEST_F(ProgramFolder, FileSystemScopeResolvesDotsAndLinks) {
  auto a = install();
  // out leads outside; dangling leads to an outside target that does not exist; inner is a
  // relative link to config, which stays inside.
  ASSERT_EQ(symlink(outside_.c_str(), (res_ + "/lanvora/out").c_str()), 0);
  ASSERT_EQ(symlink((outside_ + "/not-yet").c_str(), (res_ + "/lanvora/dangling").c_str()), 0);
  ASSERT_EQ(symlink("config", (res_ + "/lanvora/inner").c_str()), 0);
  struct Case {
    std::string op, path;
    bool allowed;
  } cases[] = {
      {"read_dir", res_, true},
      {"read_dir", res_ + "/lanvora", true},
      {"write_text_file", res_ + "/lanvora/config.json", true},
      {"mkdir", res_ + "/lanvora/new/deeper/", true},
      {"read_file", res_ + "/lanvora/inner/.admin/room", true},  // a link that stays inside
      {"read_dir", outside_, false},
      {"read_dir", root_, false},
      {"read_file", res_ + "/lanvora/../../outside/secret.txt", false},
      {"read_file", res_ + "/lanvora/out/secret.txt", false},
      {"write_file", res_ + "/lanvora/dangling", false},
      {"mkdir", res_ + "/lanvora/missing/../out/x", false},
      {"read_dir", "lanvora", false},
      {"exists", outside_ + "/secret.txt", true},
      {"exists", "/etc/hostname", true},
  };
  // "exists" is allowed for any absolute path, even outside every scope. Every other operation
  // resolves ".." and links first, including a dangling link's target and links met before a later
  // "..". A relative path is refused.
  for (const auto& c : cases) {
    auto refusal = a->check_fs_path(c.op, c.path);
    if (c.allowed)
      EXPECT_EQ(refusal, std::nullopt) << c.op << " " << c.path;
    else
      EXPECT_EQ(refusal, "forbidden path: " + c.path) << c.op << " " << c.path;
  }
}

// The system stops reading a path at its first NUL: the parts after it must not bring a path from
// outside back into a scope.
TEST_F(ProgramFolder, PathsHoldingANulAreRefusedEverywhere) {
  auto a = install();
  using namespace std::string_literals;
  // Read up to the NUL, this path names the outside folder; the dots after the NUL would lead back
  // into app/lanvora.
  const std::string back = outside_ + "\0/../../app/lanvora/x"s;
  const std::string inside = res_ + "/lanvora/config.json\0"s;
  // resolve_path refuses any path holding a NUL outright.
  EXPECT_EQ(resolve_path(back), std::nullopt);
  for (const std::string op : {"read_text_file", "read_dir", "write_text_file", "remove"}) {
    EXPECT_EQ(a->check_fs_path(op, back), "forbidden path: " + back) << op;
    // A trailing NUL is refused even when the part before it is inside the scope.
    EXPECT_EQ(a->check_fs_path(op, inside), "forbidden path: " + inside) << op;
  }
  EXPECT_FALSE(asset_in_scope_probe(res_ + "/lanvora/gameList/1.png\0/../../../../outside/secret.txt"s));
  // An addition holding a NUL is ignored, so the file before the NUL stays out of scope.
  allow_path_at_runtime(outside_ + "/secret.txt\0/x"s);
  EXPECT_TRUE(a->check_fs_path("read_file", outside_ + "/secret.txt").has_value());
}

TEST_F(ProgramFolder, PickedPathsJoinTheScopesUntilTheNextGrant) {
  const std::string picked = outside_ + "/secret.txt";
  std::ofstream(outside_ + "/other.txt") << "y";
  fs::create_directories(root_ + "/games/sub");
  auto a = install();
  // Before any pick, the file is outside both the file-system scope and the asset scope.
  EXPECT_TRUE(a->check_fs_path("copy_file", picked).has_value());
  EXPECT_FALSE(asset_in_scope_probe(picked));

  // A picked file admits only itself. A picked folder admits itself and its direct entries:
  // games/sub passes but games/sub/deeper does not.
  allow_path_at_runtime(picked);
  allow_path_at_runtime(root_ + "/games");
  EXPECT_EQ(a->check_fs_path("copy_file", picked), std::nullopt);
  // The "./" is resolved away before the picked path is matched.
  EXPECT_EQ(a->check_fs_path("read_file", outside_ + "/./secret.txt"), std::nullopt);
  EXPECT_TRUE(a->check_fs_path("read_file", outside_ + "/other.txt").has_value());
  EXPECT_EQ(a->check_fs_path("read_dir", root_ + "/games"), std::nullopt);
  EXPECT_EQ(a->check_fs_path("read_dir", root_ + "/games/sub"), std::nullopt);
  EXPECT_TRUE(a->check_fs_path("read_dir", root_ + "/games/sub/deeper").has_value());
  // Runtime additions also widen the asset scope.
  EXPECT_TRUE(asset_in_scope_probe(picked));

  // A new start: the additions lived in memory only.
  auto b = install();
  // The new authority no longer holds the additions, and the asset scope loses them too.
  EXPECT_EQ(b->check_fs_path("copy_file", picked), "forbidden path: " + picked);
  EXPECT_FALSE(asset_in_scope_probe(picked));
}

TEST_F(ProgramFolder, DroppedFilesJoinTheScopeDroppedFoldersDoNot) {
  const std::string launcher = outside_ + "/Game.desktop";
  std::ofstream(launcher) << "[Desktop Entry]\n";
  fs::create_directories(outside_ + "/folder");
  std::ofstream(outside_ + "/folder/inside.txt") << "x";
  auto a = install();

  // Only the existing regular file is admitted. A dropped folder, a file inside it, and a missing
  // path all stay refused.
  allow_dropped_files({launcher, outside_ + "/folder", outside_ + "/missing.desktop"});
  EXPECT_EQ(a->check_fs_path("read_text_file", launcher), std::nullopt);
  EXPECT_TRUE(a->check_fs_path("read_dir", outside_ + "/folder").has_value());
  EXPECT_TRUE(a->check_fs_path("read_file", outside_ + "/folder/inside.txt").has_value());
  EXPECT_TRUE(a->check_fs_path("read_file", outside_ + "/missing.desktop").has_value());
}

TEST_F(ProgramFolder, AssetScopeIsTheCoverFolder) {
  // Only gameList under the program folder is asset scope, with dots and links resolved first.
  install();
  ASSERT_EQ(symlink(outside_.c_str(), (res_ + "/lanvora/gameList/out").c_str()), 0);
  using lanvora::framework::asset_in_scope;
  EXPECT_TRUE(asset_in_scope(res_ + "/lanvora/gameList/1.png", res_));
  EXPECT_TRUE(asset_in_scope(res_ + "/lanvora/gameList/sub/2.jpg", res_));
  EXPECT_FALSE(asset_in_scope(res_ + "/lanvora/config.json", res_));
  EXPECT_FALSE(asset_in_scope(res_ + "/lanvora/gameList/../config.json", res_));
  // A link inside gameList that leads outside is refused.
  EXPECT_FALSE(asset_in_scope(res_ + "/lanvora/gameList/out/secret.txt", res_));
  EXPECT_FALSE(asset_in_scope(outside_ + "/secret.txt", res_));
  // A relative path is refused even when it names a real cover under the program folder.
  EXPECT_FALSE(asset_in_scope("lanvora/gameList/1.png", res_));
}

// The leading '/' is dropped and the rest is percent-decoded. Only an absolute result is kept, so
// a relative result, a cut-short escape or an encoded NUL gives std::nullopt.
TEST(AssetAddress, PathAndContentType) {
  using lanvora::framework::local_file_content_type;
  using lanvora::framework::asset_path_from_url_path;
  EXPECT_EQ(asset_path_from_url_path("/%2Fopt%2Fgame%20dir%2F%E5%B0%81.png"), "/opt/game dir/\xE5\xB0\x81.png");
  EXPECT_EQ(asset_path_from_url_path("/%2Fa/b"), "/a/b");
  EXPECT_EQ(asset_path_from_url_path("/relative%2Fx"), std::nullopt);
  EXPECT_EQ(asset_path_from_url_path("/%2Fa%2"), std::nullopt);
  EXPECT_EQ(asset_path_from_url_path("/%2Fa%00b"), std::nullopt);
  // Content types come from the extension, compared without regard to case. Only image types are
  // named; an extensionless name or an .html page gets application/octet-stream, and a dot in a
  // folder name is not an extension.
  EXPECT_EQ(local_file_content_type("/x/1.PNG"), "image/png");
  EXPECT_EQ(local_file_content_type("/x/1.jpeg"), "image/jpeg");
  EXPECT_EQ(local_file_content_type("/x/1.JPG"), "image/jpeg");
  EXPECT_EQ(local_file_content_type("/x.d/noext"), "application/octet-stream");
  EXPECT_EQ(local_file_content_type("/x/page.html"), "application/octet-stream");
}

}  // namespace
