/*
 * Keeps a per-user 32-byte key in a file and serves it through secret:get_key, whose handler runs
 * as a worker task. load_or_create_key tries read_key first. A missing file is made afresh and
 * published with link, so a key that a concurrent process stored first is kept. A damaged file
 * (wrong size, or a symbolic link in its place) is replaced with rename, and any other read error
 * is reported without touching the file. New keys come from getrandom and are written and synced
 * to a temporary file before they are published.
 */
#include "framework/plugins/secret_plugin.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "framework/plugins/plugin_util.h"
#include "framework/worker_pool.h"
#include "platform/exe_path.h"
#include "util/fd_io.h"
#include "util/unique_fd.h"

namespace lanvora::framework::plugins {
namespace {

constexpr const char* kKeyFile = "secret.key";

// Returns true only with a full key; *damaged says whether the file should be replaced, and *err
// holds the errno of a failed open.
bool read_key(const std::string& path, SecretKey* key, bool* damaged, int* err) {
  util::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) {
    *err = errno;
    *damaged = errno == ELOOP;  // a link in its place is not ours to follow
    return false;
  }
  // Keep the file the user's own even if its mode was widened.
  struct stat st {};
  if (::fstat(fd.get(), &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd.get(), 0600);
  // One byte more than a key, so an over-long file reads size + 1 bytes and counts as damaged
  // instead of being cut short unnoticed.
  std::uint8_t buf[sizeof(SecretKey) + 1];
  std::size_t got = 0;
  while (got < sizeof buf) {
    const ssize_t n = util::read_some(fd.get(), buf + got, sizeof buf - got);
    // Stops at end of file and also on a read error; either way a short count marks the file
    // damaged below.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  fd.close();
  if (got != key->size()) {
    *damaged = true;
    return false;
  }
  std::copy(buf, buf + key->size(), key->begin());
  return true;
}

bool random_bytes(std::uint8_t* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    // A short count is topped up by looping, and EINTR retries the call.
    ssize_t r = ::getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

std::optional<SecretKey> load_or_create_key(const std::string& folder, std::string* error) {
  const std::string path = folder + "/" + kKeyFile;
  SecretKey key{};
  bool damaged = false;
  int err = 0;
  if (read_key(path, &key, &damaged, &err)) return key;
  // ENOENT and damage both go on to making a new key; any other open error, such as EACCES, stops
  // here.
  if (!damaged && err != ENOENT) {
    *error = "failed to read " + path + ": " + platform::os_error_text(err);
    return std::nullopt;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    *error = "failed to create " + folder + ": " + platform::os_error_text(ec.value());
    return std::nullopt;
  }
  if (!random_bytes(key.data(), key.size())) {
    *error = "failed to make a key: " + platform::os_error_text(errno);
    return std::nullopt;
  }
  // Written whole to a private file first, so that no reader ever sees a partial key.
  const std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  ::unlink(tmp.c_str());
  util::UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.valid()) {
    *error = "failed to create " + tmp + ": " + platform::os_error_text(errno);
    return std::nullopt;
  }
  int werr = util::write_all(fd.get(), key.data(), key.size());
  // The key must be on disk before its name can appear, or a crash could publish an empty file.
  if (werr == 0 && ::fsync(fd.get()) != 0) werr = errno;
  fd.close();
  if (werr != 0) {
    ::unlink(tmp.c_str());
    *error = "failed to write " + tmp + ": " + platform::os_error_text(werr);
    return std::nullopt;
  }
  if (!damaged) {
    // A missing key: link() keeps a key that another process made meanwhile.
    const bool linked = ::link(tmp.c_str(), path.c_str()) == 0;
    const int lerr = errno;
    ::unlink(tmp.c_str());
    if (linked) return key;
    // EEXIST means another process stored a key first, so that key is read back and answered in
    // place of ours.
    if (lerr == EEXIST && read_key(path, &key, &damaged, &err)) return key;
    *error = "failed to store the key in " + path + ": " + platform::os_error_text(lerr);
    return std::nullopt;
  }
  // A damaged key protects nothing any more; it is replaced.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int rerr = errno;
    ::unlink(tmp.c_str());
    *error = "failed to store the key in " + path + ": " + platform::os_error_text(rerr);
    return std::nullopt;
  }
  return key;
}

void register_secret_plugin(PluginRegistry& registry, const PluginEnv& env) {
  registry.add("secret:get_key", [env](PluginCall& call) {
    spawn_task(call.responder, call.operation, [env, responder = call.responder] {
      auto folder = base_directory("appData", env);
      std::string error;
      // Without an appData folder, error stays empty, which selects the fallback text below.
      auto key = folder ? load_or_create_key(*folder, &error) : std::nullopt;
      if (!key) {
        responder.reject(error.empty() ? "no per-user data folder" : error);
        return;
      }
      // The std::array becomes a JSON array of 32 numbers.
      responder.resolve(nlohmann::json(*key));
    });
  });
}

}  // namespace lanvora::framework::plugins
