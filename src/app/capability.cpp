/*
 * Builds the one capability that the interface's windows hold: the flat list of allowed
 * "group:operation" names, the argument forms each shell program may be run or spawned with, and
 * the file-system and asset scopes. Each argument rule is a regular expression, and exactly()
 * turns a literal word into an anchored, escaped pattern. The capability is built on the first
 * call to ui_capability and shared read-only from then on.
 */
#include "app/capability.h"

#include <string_view>

#include "system/netsh.h"

namespace lanvora::app {
namespace {

using framework::acl::ArgForm;
using framework::acl::ArgRule;
using framework::acl::Capability;
using framework::acl::regex_escape;
using framework::acl::ShellEntry;

// Escaping and anchoring make the rule match the whole argument and nothing else, so
// exactly("metric=") rejects "metric=5" as well as any longer word containing it.
ArgRule exactly(std::string_view word) { return {"^" + regex_escape(word) + "$"}; }

// Gives one rule per word, in the listed order, so the form matches only an argument list made of
// exactly these words.
ArgForm words(std::initializer_list<std::string_view> list) {
  ArgForm form;
  for (auto w : list) form.push_back(exactly(w));
  return form;
}

// Flattens each group into "group:op" names, for example "fs" with "read_file" giving
// "fs:read_file", in the order they are listed.
std::vector<std::string> operations() {
  const std::vector<std::pair<std::string, std::vector<std::string>>> groups = {
      {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "version",
               "framework_version"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new", "popup",
                "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu", "set_as_help_menu_for_nsapp",
                "set_as_window_menu", "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                "set_text", "text"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                "resolve_directory"}},
      {"resources", {"close"}},
      {"tray", {"get_by_id", "host_available", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
                "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip", "set_visible",
                "show_message"}},
      {"webview", {"create_webview", "create_webview_window", "get_all_webviews", "internal_toggle_devtools",
                   "set_webview_position", "set_webview_size", "webview_close", "webview_hide", "webview_position",
                   "webview_show", "webview_size"}},
      {"window", {"available_monitors", "close", "create", "current_monitor", "cursor_position", "destroy",
                  "get_all_windows", "hide", "inner_position", "inner_size", "internal_toggle_maximize",
                  "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
                  "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable", "is_visible",
                  "minimize", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
                  "scale_factor", "set_focus", "set_position", "set_size", "show", "theme", "title",
                  "unminimize"}},
      {"cli", {"cli_matches"}},
      {"clipboard", {"clear", "read_text", "write_text"}},
      {"dialog", {"ask", "confirm", "message", "open", "save"}},
      {"fs", {"copy_file", "exists", "lstat", "mkdir", "read_dir", "read_file", "read_text_file", "remove", "rename",
              "stat", "truncate", "write_file", "write_text_file"}},
      {"log", {"log"}},
      {"shell", {"execute", "open", "spawn"}},
      {"window-state", {"filename", "restore_state", "save_window_state"}},
      // The key with which the interface protects the two room passwords in its stored settings.
      {"secret", {"get_key"}},
  };
  std::vector<std::string> out;
  for (const auto& [group, ops] : groups)
    for (const auto& op : ops) out.push_back(group + ":" + op);
  return out;
}

Capability build() {
  Capability cap;
  cap.identifier = "ui capability";
  cap.windows = {"advance", "cidr", "gameList", "log", "main", "member", "nodesList", "server", "storage-listener",
                 "tool"};
  cap.local_only = true;
  cap.allow = operations();

  // Matches any argument that holds at least one character, so an empty argument is still refused.
  const std::string any_text = "^.+$";
  // The explorer pattern accepts $RESOURCE/lanvora alone or one of the listed subfolders, each
  // with an optional trailing slash: "$RESOURCE/lanvora/logs/" passes, but
  // "$RESOURCE/lanvora/logs/x" does not.
  cap.execute = {
      // The system's file manager on the program's own folders.
      // The programs standing in for Windows ones print UTF-8, whatever encoding the page names.
      {"explorer", "xdg-open", {{{"^$RESOURCE/lanvora(/(cache|config|config/\\.admin|gameList|logs))?/?$"}}}, {}, {},
       true},
      // No netsh on this system: the launcher serves its forms itself.
      {"netsh",
       "",
       {
           [&] {
             // The metric form is "interface ipv4 set interface <any name> metric= <number>",
             // where "metric=" is its own argument and the number has one to four digits, so 25
             // passes and 12345 fails.
             ArgForm f = words({"interface", "ipv4", "set", "interface"});
             f.push_back({any_text});
             f.push_back(exactly("metric="));
             f.push_back({"^[0-9]{1,4}$"});
             return f;
           }(),
           words({"interface", "ipv4", "show", "interface"}),
           words({"advfirewall", "show", "allprofiles", "state"}),
           words({"advfirewall", "set", "allprofiles", "state", "off"}),
       },
       {},
       [](const std::vector<std::string>& args, const std::function<void(platform::Captured)>& done) {
         // Forms that match are handed to run_netsh together with the completion callback, which
         // receives the captured result.
         system::run_netsh(args, done);
       },
       true},
      {"ping", "ping", {{exactly("-n"), exactly("1"), {"^[A-Za-z0-9.:%_][A-Za-z0-9.:%_-]*$"}}}, {{"-n", "-c"}}, {},
       true},
  };

  // Matches 0 to 255 with no leading zero: "250" matches through 25[0-5] and "199" through
  // 1[0-9][0-9], while "07" and "256" fail.
  const std::string octet = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
  // The bind target is either a dotted IPv4 address made of four such octets or a braced GUID in
  // 8-4-4-4-12 hexadecimal groups.
  const ArgRule bind_target{"^(" + octet + "(\\." + octet + "){3}|\\{[0-9A-Fa-f]{8}(-[0-9A-Fa-f]{4}){3}-[0-9A-Fa-f]{12}\\})$"};
  const ArgRule program_path{any_text};
  // The two forms differ only in whether a leading "-i" is given; both end with the target and
  // then a program path of any text.
  const std::vector<ArgForm> force_bind_forms = {{exactly("-i"), bind_target, program_path},
                                                 {bind_target, program_path}};
  // Both program names share the very same argument forms.
  cap.spawn = {
      {"ForceBindIP", "", force_bind_forms, {}},
      {"ForceBindIP64", "", force_bind_forms, {}},
  };

  // The three patterns cover the resource folder itself, its direct children, and everything at
  // any depth below it.
  cap.fs.allow = {"$RESOURCE", "$RESOURCE/*", "$RESOURCE/**"};
  // The game covers: the pages show them as images.
  cap.assets = {"$RESOURCE/lanvora/gameList/**"};
  return cap;
}

}  // namespace

// As a function-local static, the capability is built once, on the first call, and that
// initialisation is thread-safe.
const Capability& ui_capability() {
  static const Capability cap = build();
  return cap;
}

}  // namespace lanvora::app
