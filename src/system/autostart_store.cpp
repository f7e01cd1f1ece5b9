#include "system/autostart_store.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exe_path.h"
#include "util/ascii.h"
#include "util/fd_io.h"
#include "util/unique_fd.h"
#include "util/utf8.h"

namespace lanvora::system {

// The system calls and programs these are made of.
using namespace lanvora::platform;
namespace {

StoreFailure os_failure(int code) { return os_error_text(code); }

// The string escapes of a desktop entry value.
std::string escape_value(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Space and tab, the white space a desktop entry allows around its keys and values.
std::string trim(std::string_view s) { return std::string(util::trim(s, " \t")); }

bool valid_key(std::string_view key) {
  auto bracket = key.find('[');
  auto base = key.substr(0, bracket);
  if (base.empty()) return false;
  for (char c : base) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return bracket == std::string_view::npos || (key.back() == ']' && key.size() > bracket + 2);
}

// The keys of the [Desktop Entry] group, or nothing when the text is no desktop entry: not
// UTF-8, a line that is neither a comment, a group header nor a key, or a first group of
// another name.
std::optional<std::map<std::string, std::string>> parse_desktop_entry(std::string_view text) {
  if (!util::is_valid_utf8(text)) return std::nullopt;
  std::map<std::string, std::string> keys;
  std::optional<std::string> group;
  bool first_group = true;
  size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    auto line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) return std::nullopt;
      group = line.substr(1, line.size() - 2);
      if (first_group && *group != "Desktop Entry") return std::nullopt;
      first_group = false;
      continue;
    }
    auto eq = line.find('=');
    if (!group || eq == std::string::npos) return std::nullopt;
    auto key = trim(std::string_view(line).substr(0, eq));
    if (!valid_key(key)) return std::nullopt;
    if (*group == "Desktop Entry") keys[key] = trim(std::string_view(line).substr(eq + 1));
  }
  if (!group) return std::nullopt;
  return keys;
}

bool is_true(const std::map<std::string, std::string>& keys, const char* key) {
  auto it = keys.find(key);
  return it != keys.end() && (it->second == "true" || it->second == "1");
}

bool is_false(const std::map<std::string, std::string>& keys, const char* key) {
  auto it = keys.find(key);
  return it != keys.end() && (it->second == "false" || it->second == "0");
}

// Creates every missing folder of an absolute path, private to the user as XDG asks.
StoreFailure make_folders(const std::string& path) {
  if (const int e = util::create_folders(path, 0700)) return os_failure(e);
  return std::nullopt;
}

// Writes the file beside its final name and renames it into place, so that a reader sees the
// old entry or the whole new one, never a part.
StoreFailure write_atomically(const std::string& dir, const std::string& path, const std::string& data) {
  static std::atomic<unsigned> counter{0};
  std::string temp = dir + "/.lanvora-entry-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
  util::UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.valid()) return os_failure(errno);
  StoreFailure failure;
  if (const int e = util::write_all(fd.get(), data)) failure = os_failure(e);
  if (!failure && fsync(fd.get()) != 0) failure = os_failure(errno);
  if (!fd.close() && !failure) failure = os_failure(errno);
  if (!failure && rename(temp.c_str(), path.c_str()) != 0) failure = os_failure(errno);
  if (failure) {
    unlink(temp.c_str());
    return failure;
  }
  util::UniqueFd folder(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.valid()) fsync(folder.get());
  return std::nullopt;
}

StoreFailure read_file(const std::string& path, std::string* out) {
  util::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return os_failure(errno);
  if (const int e = util::read_all(fd.get(), *out)) return os_failure(e);
  return std::nullopt;
}

std::optional<std::string> config_home() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg);  // a relative value is to be ignored
  const char* home = std::getenv("HOME");
  std::string base;
  if (home && home[0] == '/') {
    base = home;
  } else {
    struct passwd pw;
    struct passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) != 0 || !found || !pw.pw_dir || pw.pw_dir[0] != '/')
      return std::nullopt;
    base = pw.pw_dir;
  }
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/.config";
}

class XdgAutostartConnection : public AutostartConnection {
 public:
  explicit XdgAutostartConnection(std::string dir) : dir_(std::move(dir)) {}

  StoreFailure open_root_folder() override { return std::nullopt; }

  StoreFailure open_folder(const std::string& folder) override { return entry_exists(folder); }

  // The autostart folder is all there is to create; the entry comes with the registration.
  StoreFailure create_folder(const std::string& folder) override {
    std::string entry;
    if (auto failure = entry_path(folder, &entry)) return failure;
    return make_folders(dir_);
  }

  StoreFailure find_task(const std::string& folder, const std::string&) override { return entry_exists(folder); }

  StoreFailure delete_task(const std::string& folder, const std::string&) override {
    std::string entry;
    if (auto failure = entry_path(folder, &entry)) return failure;
    if (unlink(entry.c_str()) != 0) return os_failure(errno);
    return std::nullopt;
  }

  StoreFailure register_task(const std::string& folder, const std::string&,
                             const AutostartDefinition& d) override {
    std::string entry;
    if (auto failure = entry_path(folder, &entry)) return failure;
    std::vector<std::string> argv{d.program};
    argv.insert(argv.end(), d.arguments.begin(), d.arguments.end());
    for (const auto& text : argv)
      if (!util::is_valid_utf8(text)) return os_failure(EILSEQ);  // a desktop entry holds UTF-8 text only
    if (!util::is_valid_utf8(d.description) || !util::is_valid_utf8(d.author) || !util::is_valid_utf8(d.working_directory))
      return os_failure(EILSEQ);
    bool enabled = !d.logon_triggers.empty() && d.logon_triggers.front();
    std::string text = "[Desktop Entry]\nType=Application\n";
    text += "Name=" + escape_value(d.author) + "\n";  // the author names the program in session lists
    text += "Comment=" + escape_value(d.description) + "\n";
    text += "Exec=" + desktop_exec_value(argv) + "\n";
    if (!d.working_directory.empty()) text += "Path=" + escape_value(d.working_directory) + "\n";
    text += "Terminal=false\n";
    text += std::string("X-GNOME-Autostart-enabled=") + (enabled ? "true" : "false") + "\n";
    if (auto failure = make_folders(dir_)) return failure;
    return write_atomically(dir_, entry, text);
  }

  StoreFailure delete_folder(const std::string& folder) override {
    std::string entry;
    if (auto failure = entry_path(folder, &entry)) return failure;
    struct stat st;
    if (lstat(entry.c_str(), &st) == 0) return os_failure(ENOTEMPTY);
    return std::nullopt;
  }

  StoreFailure read_logon_triggers(const std::string& folder, const std::string&,
                                   std::vector<bool>* triggers) override {
    std::string entry;
    if (auto failure = entry_path(folder, &entry)) return failure;
    std::string text;
    if (auto failure = read_file(entry, &text)) return failure;
    auto keys = parse_desktop_entry(text);
    if (!keys) return os_failure(EBADMSG);
    triggers->assign(1, !is_true(*keys, "Hidden") && !is_false(*keys, "X-GNOME-Autostart-enabled"));
    return std::nullopt;
  }

 private:
  StoreFailure entry_path(const std::string& folder, std::string* path) const {
    if (folder.size() < 2 || folder[0] != '\\' || folder.find_first_of("/\\", 1) != std::string::npos ||
        folder == "\\." || folder == "\\..")
      return os_failure(EINVAL);
    *path = dir_ + "/" + folder.substr(1) + ".desktop";
    return std::nullopt;
  }

  StoreFailure entry_exists(const std::string& folder) const {
    std::string entry;
    if (auto failure = entry_path(folder, &entry)) return failure;
    struct stat st;
    if (lstat(entry.c_str(), &st) != 0) return os_failure(errno);
    return std::nullopt;
  }

  std::string dir_;
};

}  // namespace

std::unique_ptr<AutostartConnection> XdgAutostartStore::connect(std::string* error) {
  auto home = config_home();
  if (!home) {
    if (error) *error = os_error_text(ENOENT);
    return nullptr;
  }
  return std::make_unique<XdgAutostartConnection>(*home + "/autostart");
}

std::string desktop_exec_value(const std::vector<std::string>& argv) {
  std::string exec;
  for (const auto& arg : argv) {
    if (!exec.empty()) exec += ' ';
    exec += '"';
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') exec += '\\';
      if (c == '%') exec += '%';  // a literal percent sign, not a field code
      exec += c;
    }
    exec += '"';
  }
  // The string escapes apply on top of the quoting: a reader undoes them first.
  return escape_value(exec);
}

namespace {
std::atomic<AutostartStore*> g_store_override{nullptr};
}  // namespace

AutostartStore& autostart_store() {
  static XdgAutostartStore xdg;
  AutostartStore* store = g_store_override.load();
  return store ? *store : xdg;
}

void override_autostart_store_for_tests(AutostartStore* store) { g_store_override.store(store); }

}  // namespace lanvora::system
