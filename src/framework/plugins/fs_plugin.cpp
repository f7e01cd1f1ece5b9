/*
 * Registers file-system operations under "fs:" names; each one runs on the workers through
 * spawn_task and resolves with the JSON its body returns. Each body first turns its path argument
 * into a path and checks it against the active access authority. With no authority, only "exists"
 * passes, and a relative path is refused in any case. Failures travel as a thrown Failure whose
 * text becomes the rejection. Every write or copy goes through open_page_file, so the resulting
 * file holds at most read and write bits.
 */
#include "framework/plugins/fs_plugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "framework/acl/acl.h"
#include "framework/plugins/plugin_util.h"
#include "framework/worker_pool.h"
#include "platform/exe_path.h"
#include "util/fd_io.h"
#include "util/unique_fd.h"
#include "util/utf8.h"

namespace lanvora::framework::plugins {
namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;

// Deliberately not a std::exception: the worker lambda catches it first and rejects with its text
// verbatim.
struct Failure {
  std::string text;
};

std::string os_error(int code) { return platform::os_error_text(code); }

// The checked path of a call, or throws the refusal.
std::string scoped_path(const PluginCall& call, const PluginEnv& env, std::string_view op, std::string_view key,
                        std::string_view base_key) {
  // call_path answers either the path (index 0) or the text that refuses it (index 1).
  auto p = call_path(call.args, key, base_key, env);
  if (p.index() == 1) throw Failure{std::get<1>(p)};
  const std::string path = std::get<0>(p);
  // The authority is fetched on every call rather than stored at registration.
  auto authority = acl::active_authority();
  std::optional<std::string> refusal =
      authority ? authority->check_fs_path(op, path)
                : (op == "exists" ? std::nullopt : std::optional<std::string>("forbidden path: " + path));
  // A relative path has nothing to be taken from.
  if (!refusal && !path.starts_with('/')) refusal = "forbidden path: " + path;
  if (refusal) throw Failure{*refusal};
  return path;
}

std::string path_of(const PluginCall& call, const PluginEnv& env, std::string_view op) {
  return scoped_path(call, env, op, "path", "baseDir");
}

std::string read_all(const std::string& path) {
  // O_CLOEXEC keeps the descriptor out of processes started with exec while it is open.
  util::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) throw Failure{"failed to open file " + path + ": " + os_error(errno)};
  std::string data;
  // util::read_all answers 0 on success and an errno value otherwise.
  if (const int e = util::read_all(fd.get(), data)) throw Failure{"failed to read file " + path + ": " + os_error(e)};
  return data;
}

// A page names permission bits only: set-user-id, set-group-id and sticky bits are never taken.
mode_t mode_arg(const json& args, mode_t fallback) {
  auto m = args.find("mode");
  // A missing, non-integer or negative mode falls back to the caller's default.
  if (m == args.end() || !m->is_number_integer() || m->get<long long>() < 0) return fallback;
  // For example, 04755 (set-user-id plus 0755) becomes 0755.
  return static_cast<mode_t>(m->get<long long>() & 0777);
}

// What a page writes is data, never a program: a file it writes carries no execute bit, whether
// it creates the file or writes over one that had them (shell:open starts executable files).
constexpr mode_t kPageFileBits = 0666;

// Opens `path` for a page's write: created with at most `mode` & 0666 under the umask, and an
// existing file's execute bits dropped before a byte of the page's data reaches it. The
// descriptor, or -1 with errno set.
int open_page_file(const std::string& path, int flags, mode_t mode) {
  // The caller's flags gain O_WRONLY; a requested 0755 creates the file with 0644, before the
  // umask applies.
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, mode & kPageFileBits);
  if (fd < 0) return -1;
  struct stat st {};
  // Only a regular file with bits outside 0666 is changed. For example, an existing 0755 file
  // becomes 0644, and set-id or sticky bits are dropped, before any data is written.
  if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && (st.st_mode & 07777 & ~kPageFileBits) != 0 &&
                                ::fchmod(fd, st.st_mode & kPageFileBits) != 0)) {
    // errno is saved because close may overwrite it, and callers report errno.
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

void write_all(const std::string& path, std::string_view data, const json& args) {
  // The default truncates and creates the file. createNew adds O_EXCL, so an existing file fails
  // with EEXIST; create false makes a missing file fail with ENOENT.
  int flags = bool_arg(args, "append", false) ? O_APPEND : O_TRUNC;
  if (bool_arg(args, "create", true)) flags |= O_CREAT;
  if (bool_arg(args, "createNew", false)) flags |= O_CREAT | O_EXCL;
  util::UniqueFd fd(open_page_file(path, flags, mode_arg(args, 0666)));
  if (!fd.valid()) throw Failure{"failed to open file " + path + ": " + os_error(errno)};
  if (const int e = util::write_all(fd.get(), data); e != 0) throw Failure{"failed to write file " + path + ": " + os_error(e)};
  // A write error can first show up at close, so the close result is reported rather than lost.
  if (!fd.close()) throw Failure{"failed to write file " + path + ": " + os_error(errno)};
}

// Copies a regular file over or into `to` as a page's write: the copy keeps the source's read and
// write bits, never its execute bits. A file is never copied onto itself (that would empty it).
// 0, or the error that stopped the copy.
int copy_page_file(const std::string& from, const std::string& to) {
  // Not blocking: a named pipe is refused below rather than waited on.
  util::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!in.valid()) return errno;
  struct stat src {}, dst {};
  if (::fstat(in.get(), &src) != 0) return errno;
  // A directory answers EISDIR; pipes, devices and other non-regular files answer EINVAL.
  if (!S_ISREG(src.st_mode)) return S_ISDIR(src.st_mode) ? EISDIR : EINVAL;
  // The same device and inode means the same file, even under another name or a hard link. EEXIST
  // is answered before O_TRUNC could empty the source. A missing destination simply falls through
  // to be created.
  if (::stat(to.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return EEXIST;
  // The fchmod that follows sets the bits regardless of the umask or of what the destination had:
  // a 0755 source gives a 0644 copy.
  util::UniqueFd out(open_page_file(to, O_CREAT | O_TRUNC, src.st_mode & 0777));
  if (!out.valid() || ::fchmod(out.get(), src.st_mode & kPageFileBits) != 0) return errno;
  char buf[65536];
  for (;;) {
    // read_some answers -1 with errno set on error, and 0 at end of file.
    const ssize_t n = util::read_some(in.get(), buf, sizeof buf);
    if (n < 0) return errno;
    if (n == 0) break;
    if (const int e = util::write_all(out.get(), buf, static_cast<std::size_t>(n)); e != 0) return e;
  }
  in.close();
  // Closing the destination can report a late write error, so its result becomes the copy's
  // result.
  return out.close() ? 0 : errno;
}

double millis(const struct timespec& ts) {
  // Nanoseconds are cut to whole milliseconds: 5 s and 2,999,999 ns give 5002.
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec / 1000000);
}

json stat_json(const std::string& path, bool follow) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
    throw Failure{"failed to get metadata of " + path + ": " + os_error(errno)};
  // readonly means no write bit for owner, group or others. mode is the full st_mode, file-type
  // bits included. birthtime is never reported.
  return {{"isFile", S_ISREG(st.st_mode)},
          {"isDirectory", S_ISDIR(st.st_mode)},
          {"isSymlink", S_ISLNK(st.st_mode)},
          {"size", static_cast<std::uint64_t>(st.st_size)},
          {"mtime", millis(st.st_mtim)},
          {"atime", millis(st.st_atim)},
          {"birthtime", nullptr},
          {"readonly", (st.st_mode & 0222) == 0},
          {"mode", static_cast<unsigned>(st.st_mode)},
          {"uid", static_cast<unsigned>(st.st_uid)},
          {"gid", static_cast<unsigned>(st.st_gid)}};
}

std::string contents_bytes(const json& args) {
  auto it = args.find("contents");
  // contents must be an array of integers from 0 to 255: [72, 105] gives "Hi".
  if (it == args.end() || !it->is_array()) throw Failure{"missing required key contents"};
  std::string data;
  data.reserve(it->size());
  for (const auto& b : *it) {
    if (!b.is_number_integer() || b.get<long long>() < 0 || b.get<long long>() > 255)
      throw Failure{"contents must be a list of bytes"};
    data += static_cast<char>(b.get<long long>());
  }
  return data;
}

using Body = std::function<json(const PluginCall&, const PluginEnv&)>;

json op_exists(const PluginCall& call, const PluginEnv& env) {
  struct stat st {};
  // stat follows symbolic links, so a dangling link, like any other stat failure, reads as false.
  return ::stat(path_of(call, env, "exists").c_str(), &st) == 0;
}

json op_mkdir(const PluginCall& call, const PluginEnv& env) {
  const std::string path = path_of(call, env, "mkdir");
  const mode_t mode = mode_arg(call.args, 0777);
  // The recursive branch ignores `mode` and succeeds when the directory already exists. The plain
  // mkdir uses `mode` under the umask and fails on an existing path.
  if (bool_arg(call.args, "recursive", false)) {
    std::error_code ec;
    stdfs::create_directories(path, ec);
    if (ec) throw Failure{"failed to create directory " + path + ": " + os_error(ec.value())};
  } else if (::mkdir(path.c_str(), mode) != 0) {
    throw Failure{"failed to create directory " + path + ": " + os_error(errno)};
  }
  return nullptr;
}

json op_read_file(const PluginCall& call, const PluginEnv& env) {
  const std::string data = read_all(path_of(call, env, "read_file"));
  json out = json::array();
  // Iterating as unsigned char keeps bytes of 128 and above positive (0 to 255).
  for (unsigned char c : data) out.push_back(c);
  return out;
}

json op_read_text_file(const PluginCall& call, const PluginEnv& env) {
  return util::from_utf8_lossy(read_all(path_of(call, env, "read_text_file")));
}

json op_read_dir(const PluginCall& call, const PluginEnv& env) {
  const std::string path = path_of(call, env, "read_dir");
  std::error_code ec;
  stdfs::directory_iterator it(path, ec);
  if (ec) throw Failure{"failed to read directory " + path + ": " + os_error(ec.value())};
  json out = json::array();
  std::vector<std::pair<std::string, json>> entries;
  // increment(ec) stops the loop on a listing error, which is reported below instead of thrown.
  // Per-entry errors (e1 to e3) leave that flag false.
  for (; it != stdfs::directory_iterator(); it.increment(ec)) {
    const auto& e = *it;
    std::error_code e1, e2, e3;
    const bool link = e.is_symlink(e1);
    const std::string name = e.path().filename().string();
    entries.emplace_back(name, json{{"name", util::from_utf8_lossy(name)},
                                    {"isDirectory", e.is_directory(e2)},
                                    {"isFile", e.is_regular_file(e3)},
                                    {"isSymlink", link}});
  }
  if (ec) throw Failure{"failed to read directory " + path + ": " + os_error(ec.value())};
  // Sorting by the raw file names gives a fixed order whatever order the directory lists them in.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [name, entry] : entries) out.push_back(std::move(entry));
  return out;
}

json op_write_file(const PluginCall& call, const PluginEnv& env) {
  const std::string path = path_of(call, env, "write_file");
  // contents is parsed before write_all opens the file, so malformed contents never truncates an
  // existing file.
  write_all(path, contents_bytes(call.args), call.args);
  return nullptr;
}

json op_write_text_file(const PluginCall& call, const PluginEnv& env) {
  const std::string path = path_of(call, env, "write_text_file");
  auto text = string_arg(call.args, "contents");
  // A missing or non-string contents fails here, before the file is opened.
  if (!text) throw Failure{"missing required key contents"};
  write_all(path, *text, call.args);
  return nullptr;
}

json op_remove(const PluginCall& call, const PluginEnv& env) {
  const std::string path = path_of(call, env, "remove");
  struct stat st {};
  // lstat, so a symbolic link is unlinked itself and its target is left alone. A directory without
  // recursive goes to rmdir, which fails unless it is empty.
  if (::lstat(path.c_str(), &st) != 0) throw Failure{"failed to remove " + path + ": " + os_error(errno)};
  if (S_ISDIR(st.st_mode) && bool_arg(call.args, "recursive", false)) {
    std::error_code ec;
    stdfs::remove_all(path, ec);
    if (ec) throw Failure{"failed to remove " + path + ": " + os_error(ec.value())};
  } else if ((S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) != 0) {
    throw Failure{"failed to remove " + path + ": " + os_error(errno)};
  }
  return nullptr;
}

json op_copy_file(const PluginCall& call, const PluginEnv& env) {
  // Both the source and the destination must pass the check under the "copy_file" operation name.
  const std::string from = scoped_path(call, env, "copy_file", "fromPath", "fromPathBaseDir");
  const std::string to = scoped_path(call, env, "copy_file", "toPath", "toPathBaseDir");
  if (const int e = copy_page_file(from, to); e != 0)
    throw Failure{"failed to copy " + from + " to " + to + ": " + os_error(e)};
  return nullptr;
}

json op_rename(const PluginCall& call, const PluginEnv& env) {
  const std::string from = scoped_path(call, env, "rename", "oldPath", "oldPathBaseDir");
  const std::string to = scoped_path(call, env, "rename", "newPath", "newPathBaseDir");
  // rename replaces an existing destination file, and both names must be on the same file system.
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw Failure{"failed to rename " + from + " to " + to + ": " + os_error(errno)};
  return nullptr;
}

// stat reports the file a link points to; lstat reports the link itself.
json op_stat(const PluginCall& call, const PluginEnv& env) { return stat_json(path_of(call, env, "stat"), true); }
json op_lstat(const PluginCall& call, const PluginEnv& env) { return stat_json(path_of(call, env, "lstat"), false); }

json op_truncate(const PluginCall& call, const PluginEnv& env) {
  const std::string path = path_of(call, env, "truncate");
  off_t len = 0;
  // A missing, negative or non-integer len truncates to 0, emptying the file.
  if (auto l = call.args.find("len"); l != call.args.end() && l->is_number_integer() && l->get<long long>() >= 0)
    len = l->get<off_t>();
  if (::truncate(path.c_str(), len) != 0) throw Failure{"failed to truncate " + path + ": " + os_error(errno)};
  return nullptr;
}

}  // namespace

void register_fs_plugin(PluginRegistry& registry, const PluginEnv& env) {
  const std::pair<const char*, Body> ops[] = {
      {"exists", op_exists},         {"mkdir", op_mkdir},
      {"read_file", op_read_file},   {"read_text_file", op_read_text_file},
      {"read_dir", op_read_dir},     {"write_file", op_write_file},
      {"write_text_file", op_write_text_file}, {"remove", op_remove},
      {"copy_file", op_copy_file},   {"rename", op_rename},
      {"stat", op_stat},             {"lstat", op_lstat},
      {"truncate", op_truncate},
  };
  for (const auto& [name, body] : ops) {
    // Each operation holds its own copy of env, so the registered closures do not depend on the
    // caller's PluginEnv staying alive.
    registry.add(std::string("fs:") + name, [env, body = body](PluginCall& call) {
      // File access may block; it runs on the workers and answers from there.
      spawn_task(call.responder, call.operation, [env, body, call] {
        try {
          call.responder.resolve(body(call, env));
        } catch (const Failure& f) {
          call.responder.reject(f.text);
        } catch (const std::exception& e) {
          call.responder.reject(e.what());
        }
      });
    });
  }
}

}  // namespace lanvora::framework::plugins
