#include "platform/unpack_folder.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/exe_path.h"
#include "platform/path_constants.h"
#include "util/unique_fd.h"

namespace lanvora::platform {
namespace {

// Every unpack folder (and every temporary file of earlier versions) bears this prefix. A running
// extraction holds a lock on its folder, so whatever bears it unlocked is a killed one's.
constexpr std::string_view kPrefix = ".lanvora-unpack-";

enum class Placed { New, Exchanged, Backed };

void remove_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::vector<std::string> names_with_prefix(int folder_fd) {
  std::vector<std::string> names;
  int fd = ::dup(folder_fd);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  ::rewinddir(dir);
  while (dirent* e = ::readdir(dir)) {
    if (std::string_view(e->d_name).starts_with(kPrefix)) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  return names;
}

void remove_stale(int folder_fd, const std::string& folder) {
  for (const auto& name : names_with_prefix(folder_fd)) {
    util::UniqueFd fd(::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
      if (errno == ELOOP) ::unlinkat(folder_fd, name.c_str(), 0);
      continue;
    }
    struct stat st {};
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.get(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        remove_tree(folder + kPathSeparator + name);
      } else {
        ::unlinkat(folder_fd, name.c_str(), 0);
      }
    }
  }
}

}  // namespace

struct UnpackFolder::State {
  struct Pending {
    std::string name;  // in the target folder
    std::string temp;  // in the unpack folder
    bool replaces;     // a file stood at the name when this one was made
  };

  ~State() {
    if (!path.empty()) remove_tree(path);
  }

  // Renames one file into place, keeping what it replaces where `undo` finds it; errno on failure.
  std::optional<Placed> place(const Pending& p) {
    if (p.replaces) start_writeback(p.temp);
    if (::renameat2(own_fd.get(), p.temp.c_str(), folder_fd.get(), p.name.c_str(), RENAME_EXCHANGE) == 0) {
      struct stat st {};
      if (::fstatat(own_fd.get(), p.temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        ::renameat2(own_fd.get(), p.temp.c_str(), folder_fd.get(), p.name.c_str(), RENAME_EXCHANGE);
        errno = EISDIR;
        return std::nullopt;
      }
      return Placed::Exchanged;
    }
    if (errno == ENOENT) {
      if (::renameat2(own_fd.get(), p.temp.c_str(), folder_fd.get(), p.name.c_str(), RENAME_NOREPLACE) == 0) return Placed::New;
      if (errno != EINVAL) return std::nullopt;
    } else if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
      return std::nullopt;
    }
    // A file system without exchanges: a second link keeps the old file, then a rename replaces it.
    const std::string backup = p.temp + ".old";
    const bool backed = ::linkat(folder_fd.get(), p.name.c_str(), own_fd.get(), backup.c_str(), 0) == 0;
    if (!backed && errno != ENOENT) return std::nullopt;
    if (::renameat(own_fd.get(), p.temp.c_str(), folder_fd.get(), p.name.c_str()) != 0) return std::nullopt;
    return backed ? Placed::Backed : Placed::New;
  }

  // A rename over a file makes ext4 start the new file's writeback, so that a crash leaves the old
  // file or the new one, never an empty one. An exchange does not, so it is done here, as late as
  // the rename would, not while later entries are still being written.
  void start_writeback(const std::string& temp) {
    util::UniqueFd fd(::openat(own_fd.get(), temp.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.valid()) ::sync_file_range(fd.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
  }

  void undo(const Pending& p, Placed how) {
    switch (how) {
      case Placed::Exchanged:
        ::renameat2(own_fd.get(), p.temp.c_str(), folder_fd.get(), p.name.c_str(), RENAME_EXCHANGE);
        break;
      case Placed::Backed:
        ::renameat(own_fd.get(), (p.temp + ".old").c_str(), folder_fd.get(), p.name.c_str());
        break;
      case Placed::New:
        ::renameat(folder_fd.get(), p.name.c_str(), own_fd.get(), p.temp.c_str());
        break;
    }
  }

  util::UniqueFd folder_fd;
  util::UniqueFd own_fd;  // locked while this extraction runs
  std::string path;
  std::vector<Pending> pending;
  std::unordered_map<std::string, std::size_t> pending_index;
  unsigned next_temp = 0;
};

UnpackFolder::UnpackFolder(std::unique_ptr<State> state) : state_(std::move(state)) {}
UnpackFolder::UnpackFolder(UnpackFolder&&) noexcept = default;
UnpackFolder::~UnpackFolder() = default;

std::variant<UnpackFolder, std::string> UnpackFolder::create(const std::string& folder) {
  auto state = std::make_unique<State>();
  state->folder_fd = util::UniqueFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!state->folder_fd.valid()) return os_error_text(errno);
  remove_stale(state->folder_fd.get(), folder);
  // A cleaner of another extraction may take a new folder for stale before its lock is held:
  // one that was removed so is made anew.
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path = folder + kPathSeparator + std::string(kPrefix) + "XXXXXX";
    if (!::mkdtemp(path.data())) return os_error_text(errno);
    util::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) continue;
    struct stat st {};
    if (::flock(fd.get(), LOCK_EX) == 0 && ::fstat(fd.get(), &st) == 0 && st.st_nlink > 0) {
      state->own_fd = std::move(fd);
      state->path = std::move(path);
      return UnpackFolder(std::move(state));
    }
  }
  return os_error_text(EAGAIN);
}

int UnpackFolder::create_file(const std::string& name, mode_t mode) {
  State& s = *state_;
  struct stat st {};
  const bool replaces = ::fstatat(s.folder_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (replaces && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return -1;
  }
  std::string temp = std::to_string(s.next_temp++);
  int fd = ::openat(s.own_fd.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::fchmod(fd, mode) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  // Of several entries with one name the later wins: the earlier one's file is dropped.
  if (auto it = s.pending_index.find(name); it != s.pending_index.end()) {
    ::unlinkat(s.own_fd.get(), s.pending[it->second].temp.c_str(), 0);
    s.pending[it->second] = {name, std::move(temp), replaces};
  } else {
    s.pending_index.emplace(name, s.pending.size());
    s.pending.push_back({name, std::move(temp), replaces});
  }
  return fd;
}

std::optional<std::pair<std::string, std::string>> UnpackFolder::place_all() {
  State& s = *state_;
  std::vector<Placed> placed;
  placed.reserve(s.pending.size());
  for (const auto& p : s.pending) {
    auto how = s.place(p);
    if (!how) {
      std::string why = os_error_text(errno);
      for (std::size_t i = placed.size(); i-- > 0;) s.undo(s.pending[i], placed[i]);
      return std::make_pair(p.name, why);
    }
    placed.push_back(*how);
  }
  return std::nullopt;
}

}  // namespace lanvora::platform
