/*
 * Enforces plugin access rules: which operations a window may call, which file paths fs operations
 * may touch, and which shell programs may run with which arguments. Authority holds one capability
 * together with its resource folder, both resolved and as a regex pattern. make_access_check
 * builds an Authority, installs it as the process-wide active one, and returns a call checker over
 * it. Paths are resolved link by link before being matched against glob patterns, and runtime
 * grants such as dropped files extend the fs allowance of the active authority under its mutex.
 */
#include "framework/acl/acl.h"

#include <fnmatch.h>
#include <regex.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>

namespace lanvora::framework::acl {
namespace {

constexpr std::string_view kResourceVar = "$RESOURCE";
constexpr int kMaxLinks = 40;  // as the kernel's limit on nested symbolic links

// Empty components from repeated or trailing slashes are skipped, so "/a//b/" gives {"a", "b"}.
std::vector<std::string> split_components(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) parts.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// No components gives the root "/".
std::string join_components(const std::vector<std::string>& parts) {
  if (parts.empty()) return "/";
  std::string out;
  for (const auto& p : parts) {
    out += '/';
    out += p;
  }
  return out;
}

// Pattern components against path components; "**" takes any number of levels.
bool glob_match(const std::vector<std::string>& pat, std::size_t pi, const std::vector<std::string>& path,
                std::size_t xi) {
  // A match needs the pattern and the path to run out together.
  if (pi == pat.size()) return xi == path.size();
  if (pat[pi] == "**") {
    for (std::size_t k = xi; k <= path.size(); ++k)
      if (glob_match(pat, pi + 1, path, k)) return true;
    return false;
  }
  if (xi == path.size()) return false;
  // fnmatch runs without flags on single components, so "*" never crosses a folder.
  if (fnmatch(pat[pi].c_str(), path[xi].c_str(), 0) != 0) return false;
  return glob_match(pat, pi + 1, path, xi + 1);
}

}  // namespace

// Backslashes each extended-regex special character so that the text matches only itself; for
// example, "a.b" becomes "a\.b".
std::string regex_escape(std::string_view text) {
  static const std::string special = R"(\^$.|?*+()[]{})";
  std::string out;
  for (char c : text) {
    if (special.find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

bool full_match(const std::string& pattern, std::string_view text) {
  // regexec reads a C string, so a NUL would cut the subject short; such text never matches.
  if (text.find('\0') != std::string_view::npos) return false;
  regex_t re;
  // A pattern that does not compile matches nothing.
  if (::regcomp(&re, pattern.c_str(), REG_EXTENDED) != 0) return false;
  const std::string subject(text);
  regmatch_t m[1];
  // Leftmost-longest: the match found at the start is the longest there is.
  const bool ok = ::regexec(&re, subject.c_str(), 1, m, 0) == 0 && m[0].rm_so == 0 &&
                  static_cast<std::size_t>(m[0].rm_eo) == subject.size();
  ::regfree(&re);
  return ok;
}

namespace {

std::string replace_all(std::string text, std::string_view from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains `from` is not
  // expanded again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool contains(const std::vector<std::string>& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Outcome of one argument form: fits, or the position and text of its first misfit.
struct FormResult {
  bool ok = false;
  std::size_t position = 0;
  std::string error;
};

// Each position must be present and fully match its pattern with $RESOURCE substituted, and extra
// arguments fail only after every position passes. The returned position tells how far the
// arguments got.
FormResult check_form(const ArgForm& form, const std::vector<std::string>& args, std::string_view name,
                      const std::string& resource_pattern) {
  for (std::size_t i = 0; i < form.size(); ++i) {
    const std::string rule = replace_all(form[i].pattern, kResourceVar, resource_pattern);
    if (i >= args.size())
      return {false, i,
              "Scoped command argument at position " + std::to_string(i) + " must match regex validation " + rule +
                  " but it was not found"};
    if (!full_match(rule, args[i]))
      return {false, i,
              "Scoped command argument at position " + std::to_string(i) + " was found, but failed regex validation " +
                  rule};
  }
  if (args.size() > form.size())
    return {false, form.size(), "Scoped command " + std::string(name) + " received arguments in an unexpected format"};
  return {true, 0, {}};
}

// Authority installed by the latest make_access_check, read by the free runtime-grant functions.
std::mutex g_active_mutex;
std::shared_ptr<Authority> g_active;

}  // namespace

// Works like realpath but tolerates missing trailing parts: each existing prefix is checked with
// lstat, link targets are spliced into the work list, and after a missing part the rest is
// appended literally.
std::optional<std::string> resolve_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  // The system reads a path only up to its first NUL, so what follows it would be resolved here
  // but never opened: such a path names nothing.
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  auto first = split_components(path);
  std::deque<std::string> todo(first.begin(), first.end());
  std::vector<std::string> out;
  bool missing = false;  // the components taken so far do not all exist
  int links = 0;
  while (!todo.empty()) {
    std::string c = std::move(todo.front());
    todo.pop_front();
    if (c == ".") continue;
    // ".." at the root stays at the root.
    if (c == "..") {
      if (!out.empty()) out.pop_back();
      // Back above a missing part: what follows is examined again, as a folder created on the way
      // (mkdir with parents) would make the system do.
      missing = false;
      continue;
    }
    if (missing) {
      out.push_back(std::move(c));
      continue;
    }
    out.push_back(c);
    const std::string candidate = join_components(out);
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) != 0) {
      // A missing or non-folder component means the rest does not exist yet; any other lstat error
      // makes the path unresolvable.
      if (errno == ENOENT || errno == ENOTDIR) {
        missing = true;
        continue;
      }
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) continue;
    // Each link followed counts toward the limit, so a link loop ends here as unresolvable.
    if (++links > kMaxLinks) return std::nullopt;
    // st_size is only a hint, with 255 used when it is zero. The buffer doubles until readlink
    // returns fewer bytes than it holds, so a truncated target is never accepted.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
      ssize_t n = ::readlink(candidate.c_str(), target.data(), target.size());
      if (n < 0) return std::nullopt;
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    // The link's component gives way to its target. An absolute target restarts from the root; a
    // relative one continues in the link's folder, so "/a/l" -> "b" followed by "c" is walked as
    // "/a/b/c".
    out.pop_back();
    if (!target.empty() && target.front() == '/') out.clear();
    auto parts = split_components(target);
    todo.insert(todo.begin(), parts.begin(), parts.end());
  }
  return join_components(out);
}

bool path_matches(std::string_view pattern, const std::string& resolved, const std::string& resource_dir) {
  const auto path = split_components(resolved);
  std::size_t xi = 0;
  std::string_view rest = pattern;
  if (rest.substr(0, kResourceVar.size()) == kResourceVar) {
    rest.remove_prefix(kResourceVar.size());
    if (!rest.empty() && rest.front() != '/') return false;
    // The folder's own name is literal, whatever characters it holds.
    for (const auto& part : split_components(resource_dir)) {
      if (xi >= path.size() || path[xi] != part) return false;
      ++xi;
    }
  } else if (rest.empty() || rest.front() != '/') {
    return false;
  }
  return glob_match(split_components(rest), 0, path, xi);
}

Authority::Authority(Capability capability, std::string resource_dir) : cap_(std::move(capability)) {
  auto resolved = resolve_path(resource_dir);
  // Falls back to the given text when the folder cannot be resolved.
  resource_dir_ = resolved ? *resolved : resource_dir;
  // Arguments name the folder as the pages got it, or as it resolves.
  resource_pattern_ = regex_escape(resource_dir);
  // When the two spellings differ the pattern accepts either, so "/r" resolving to "/x/r" gives
  // "(/r|/x/r)".
  if (resource_dir_ != resource_dir) resource_pattern_ = "(" + resource_pattern_ + "|" + regex_escape(resource_dir_) + ")";
}

std::optional<std::string> Authority::check_call(std::string_view operation, std::string_view window_label,
                                                 bool local_origin) const {
  // A denial wins over any allowance; the window must also be listed, and a local-only capability
  // needs a local origin.
  const bool denied = contains(cap_.deny, operation);
  const bool granted = contains(cap_.allow, operation) && contains(cap_.windows, window_label) &&
                       (local_origin || !cap_.local_only);
  if (denied || !granted) return "Command " + std::string(operation) + " not allowed by ACL";
  return std::nullopt;
}

std::optional<std::string> Authority::check_fs_path(std::string_view operation, const std::string& path) const {
  if (operation == "exists") return std::nullopt;  // tests presence only, anywhere
  const std::string refusal = "forbidden path: " + path;
  // Patterns are matched against the resolved path, so a symbolic link is judged by where it
  // points.
  auto resolved = resolve_path(path);
  if (!resolved) return refusal;
  // Deny patterns come first and override both allow patterns and runtime grants.
  for (const auto& p : cap_.fs.deny)
    if (path_matches(p, *resolved, resource_dir_)) return refusal;
  for (const auto& p : cap_.fs.allow)
    if (path_matches(p, *resolved, resource_dir_)) return std::nullopt;
  if (runtime_allowed(*resolved)) return std::nullopt;
  return refusal;
}

std::variant<ShellCommand, std::string> Authority::check_shell(ShellKind kind, std::string_view name,
                                                               const nlohmann::json& args) const {
  const auto& list = kind == ShellKind::Execute ? cap_.execute : cap_.spawn;
  // Execute and spawn entries live in separate lists; the first entry with the given name is used.
  auto it = std::find_if(list.begin(), list.end(), [&](const ShellEntry& e) { return e.name == name; });
  if (it == list.end()) return "Scoped command " + std::string(name) + " not found";

  std::vector<std::string> given;
  const std::string bad_shape = "Scoped command " + std::string(name) + " received arguments in an unexpected format";
  // A single string is one argument and null is none; an array must hold only strings.
  if (args.is_string()) {
    given.push_back(args.get<std::string>());
  } else if (args.is_array()) {
    for (const auto& a : args) {
      if (!a.is_string()) return bad_shape;
      given.push_back(a.get<std::string>());
    }
  } else if (!args.is_null()) {
    return bad_shape;
  }

  std::vector<ArgForm> forms = it->forms;
  // An entry without forms accepts exactly zero arguments through one empty form.
  if (forms.empty()) forms.emplace_back();
  std::optional<FormResult> best;
  for (const auto& form : forms) {
    FormResult r = check_form(form, given, name, resource_pattern_);
    if (r.ok) {
      best.reset();
      break;
    }
    // Among failing forms, the error kept is the one from the form that matched furthest, the
    // first one on ties; any fitting form clears it.
    if (!best || r.position > best->position) best = std::move(r);
  }
  if (best) return best->error;

  ShellCommand cmd;
  // The program gets the resolved folder, while arguments could use either spelling.
  cmd.program = replace_all(it->program, kResourceVar, resource_dir_);
  cmd.builtin = it->builtin;
  cmd.utf8_output = it->utf8_output;
  for (auto& a : given) {
    // An argument equal to an arg_rewrite key is replaced by its value; others pass as given.
    auto rw = it->arg_rewrite.find(a);
    cmd.args.push_back(rw == it->arg_rewrite.end() ? std::move(a) : rw->second);
  }
  return cmd;
}

void Authority::allow_path_at_runtime(const std::string& path) {
  auto resolved = resolve_path(path);
  if (!resolved) return;
  struct stat st {};
  // Folders grant their direct children and files grant only themselves; a path whose stat fails
  // is recorded as a file.
  const bool dir = ::stat(resolved->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  std::lock_guard lock(mutex_);
  auto& list = dir ? runtime_dirs_ : runtime_files_;
  if (!contains(list, *resolved)) list.push_back(*resolved);
}

bool Authority::runtime_allowed(const std::string& resolved) const {
  std::lock_guard lock(mutex_);
  if (contains(runtime_files_, resolved) || contains(runtime_dirs_, resolved)) return true;
  const auto slash = resolved.find_last_of('/');
  if (slash == std::string::npos) return false;
  // Only the immediate parent is checked, so a granted "/d" allows "/d/f" but not "/d/s/f".
  const std::string parent = slash == 0 ? "/" : resolved.substr(0, slash);
  return contains(runtime_dirs_, parent);
}

AccessCheck make_access_check(const Capability& capability, const PluginEnv& env,
                              std::function<bool(const PluginCall&)> is_local) {
  auto authority = std::make_shared<Authority>(capability, env.resource_dir);
  {
    std::lock_guard lock(g_active_mutex);
    // Each call replaces the active authority, while earlier checkers keep their own.
    g_active = authority;
  }
  return [authority, is_local = std::move(is_local)](const PluginCall& call) {
    // Without is_local, every call counts as local.
    return authority->check_call(call.operation, call.window_label, is_local ? is_local(call) : true);
  };
}

std::shared_ptr<Authority> active_authority() {
  std::lock_guard lock(g_active_mutex);
  return g_active;
}

void allow_path_at_runtime(const std::string& path) {
  if (auto a = active_authority()) a->allow_path_at_runtime(path);
}

void allow_dropped_files(const std::vector<std::string>& paths) {
  for (const auto& p : paths) {
    struct stat st {};
    // Only regular files are granted, and stat follows links; dropped folders are ignored.
    if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) allow_path_at_runtime(p);
  }
}

}  // namespace lanvora::framework::acl
