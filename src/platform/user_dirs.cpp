/*
 * Builds the per-user XDG folder paths as strings without touching the file system; each variable
 * that is unset or relative falls back under home_dir, which tries HOME, then the password entry,
 * then "/".
 */
#include "platform/user_dirs.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace lanvora::platform {
namespace {

std::string base(const char* env, const char* fallback) {
  const char* v = std::getenv(env);
  // The XDG base-directory rules ignore relative values.
  if (v && v[0] == '/') return v;
  // With XDG_CACHE_HOME unset and HOME=/home/u, user_cache_dir("x") gives /home/u/.cache/x.
  return home_dir() + "/" + fallback;
}

}  // namespace

std::string home_dir() {
  const char* home = std::getenv("HOME");
  if (home && home[0]) return home;
  // getpwuid can give null, which leaves "/" as the home.
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return "/";
}

std::string user_data_dir(const std::string& id) { return base("XDG_DATA_HOME", ".local/share") + "/" + id; }
std::string user_config_dir(const std::string& id) { return base("XDG_CONFIG_HOME", ".config") + "/" + id; }
std::string user_cache_dir(const std::string& id) { return base("XDG_CACHE_HOME", ".cache") + "/" + id; }
std::string user_log_dir(const std::string& id) { return user_data_dir(id) + "/logs"; }

}  // namespace lanvora::platform
