/*
 * Maps every command name the interface may call to a handler and runs the one that matches.
 * Handlers take three shapes: sync runs its body on the calling thread and answers at once; async
 * copies the responder and moves the request into a task started by spawn_task; deferred hands the
 * core-control function a callback that resolves later with a string. In sync and async, a body
 * returns null once an argument read fails, and the wrapper then rejects with the reader's error
 * instead of resolving. dispatch_command returns false for any name that is not in the table.
 */
#include "app/dispatch_command.h"

#include <functional>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "core_control/core_commands.h"
#include "core_control/exe_paths.h"
#include "framework/worker_pool.h"
#include "platform/process_capture.h"
#include "app/command_args.h"
#include "services/service_commands.h"
#include "system/system_commands.h"

namespace lanvora::app {
namespace {

using framework::AppHandle;
using framework::CommandRequest;
using nlohmann::json;

using Handler = std::function<void(CommandRequest&, const AppHandle&)>;

// Answers the request with `result`, or with the argument error that stopped the reading.
bool failed(const CommandRequest& req, const ArgReader& reader) {
  // Returns false and leaves the request alone when every read succeeded, so the caller goes on to
  // resolve.
  if (!reader.error()) return false;
  req.responder.reject(*reader.error());
  return true;
}

// Sync commands run here, on the event-loop thread.
Handler sync(std::function<json(CommandRequest&, const AppHandle&, ArgReader&)> body, std::string name) {
  // The command name passed in is used in the argument error messages.
  return [body = std::move(body), name = std::move(name)](CommandRequest& req, const AppHandle& app) {
    ArgReader reader(req, name);
    json result = body(req, app, reader);
    if (failed(req, reader)) return;
    req.responder.resolve(result);
  };
}

// Async commands move their request into a detached task; the arguments are read inside it.
Handler async(std::function<json(CommandRequest&, const AppHandle&, ArgReader&)> body, std::string name) {
  return [body = std::move(body), name = std::move(name)](CommandRequest& req, const AppHandle& app) {
    // The copy has to be taken before the capture moves req, because reading req.responder after
    // the move would read a moved-from request.
    framework::Responder responder = req.responder;  // taken first: the task takes the request
    framework::spawn_task(std::move(responder), name, [req = std::move(req), app, body, name]() mutable {
      ArgReader reader(req, name);
      json result = body(req, app, reader);
      if (failed(req, reader)) return;
      req.responder.resolve(result);
    });
  };
}

// Commands that answer by themselves later, holding no thread while they wait.
Handler deferred(void (*body)(core_control::CliAnswer)) {
  return [body](CommandRequest& req, const AppHandle&) {
    // Each answer is resolved as a JSON string.
    body([responder = req.responder](std::string answer) { responder.resolve(answer); });
  };
}

const std::unordered_map<std::string_view, Handler>& command_table() {
  // The table is allocated and never freed, so it is still alive during static destruction; its
  // string_view keys point to string literals, which last for the whole program.
  static const auto* table = new std::unordered_map<std::string_view, Handler>{
      {"run_command", sync([](auto&, const AppHandle& app, ArgReader& r) -> json {
         auto args = r.string_list("args");
         // Returning null here is harmless: the wrapper sees the reader's error and rejects
         // instead of resolving.
         if (!args) return nullptr;
         // When is_server is absent or null, run_command receives an empty optional.
         auto is_server = r.optional_bool("is_server");
         if (!is_server) return nullptr;
         core_control::run_command(app, std::move(*args), *is_server);
         return nullptr;
       }, "run_command")},
      {"stop_command", sync([](auto&, auto&, ArgReader& r) -> json {
         auto pid = r.u32("child_id");
         if (!pid) return nullptr;
         core_control::stop_command(*pid);
         return nullptr;
       }, "stop_command")},
      {"get_core_version", sync([](auto&, auto&, auto&) -> json { return core_control::get_core_version(); },
                                "get_core_version")},
      {"search_pid_by_pname", sync([](auto&, auto&, ArgReader& r) -> json {
         auto name = r.string("target_process_name");
         if (!name) return nullptr;
         return core_control::search_pid_by_pname(std::move(*name));
       }, "search_pid_by_pname")},
      {"get_exe_directory", sync([](auto&, auto&, auto&) -> json { return core_control::get_exe_directory(); },
                                 "get_exe_directory")},
      {"get_members_by_cli", deferred(core_control::get_members_by_cli)},
      {"get_members_connections_cli", deferred(core_control::get_members_connections_cli)},
      {"get_members_proxy", deferred(core_control::get_members_proxy)},
      {"get_route_by_cli", deferred(core_control::get_route_by_cli)},
      {"fetch_game_releases", async([](auto&, auto&, auto&) -> json { return services::fetch_game_releases(); },
                                    "fetch_game_releases")},
      {"fetch_lanvora_list", async([](CommandRequest& req, auto&, auto&) -> json {
         auto list = services::fetch_lanvora_list();
         // The string alternative carries the failure reason; alternative 0 holds the list.
         if (auto* reason = std::get_if<std::string>(&list)) {
           // A failed look-up rejects with its reason, so the window can tell it from an empty list.
           req.responder.reject(*reason);
           // The resolve with null that the wrapper makes next has no effect, since this rejection
           // has already answered.
           return nullptr;
         }
         return std::get<0>(std::move(list));
       }, "fetch_lanvora_list")},
      {"download_lanvora_zip", async([](CommandRequest& req, const AppHandle& app, ArgReader& r) -> json {
         auto url = r.string("download_url");
         if (!url) return nullptr;
         auto file_name = r.string("file_name");
         if (!file_name) return nullptr;
         // An engaged result means the download ended early with that reason; an empty one lets
         // the wrapper resolve with null.
         if (auto early_end = services::download_lanvora_zip(app, std::move(*url), std::move(*file_name))) {
           // The responder answers once: this rejection wins over the resolve that follows.
           req.responder.reject(*early_end);
         }
         return nullptr;
       }, "download_lanvora_zip")},
      {"fetch_nodes_list", async([](auto&, auto&, ArgReader& r) -> json {
         auto page = r.u64("page");
         if (!page) return nullptr;
         auto limit = r.u64("limit");
         if (!limit) return nullptr;
         return services::fetch_nodes_list(*page, *limit);
       }, "fetch_nodes_list")},
      {"spawn_autostart", sync([](auto&, auto&, ArgReader& r) -> json {
         auto enabled = r.boolean("enabled");
         if (!enabled) return nullptr;
         system::spawn_autostart(*enabled);
         return nullptr;
       }, "spawn_autostart")},
      {"autostart_is_enabled", sync([](auto&, auto&, auto&) -> json { return system::autostart_is_enabled(); },
                                    "autostart_is_enabled")},
      {"prevent_sleep", sync([](auto&, auto&, auto&) -> json { return system::prevent_sleep(); }, "prevent_sleep")},
      {"allow_sleep", sync([](auto&, auto&, auto&) -> json { return system::allow_sleep(); }, "allow_sleep")},
      {"get_network_adapter_guids",
       sync([](auto&, auto&, auto&) -> json { return system::get_network_adapter_guids(); },
            "get_network_adapter_guids")},
      // A desktop entry names its program without a folder: the search path of the launcher's own
      // environment finds it, as the desktop would.
      {"find_program_on_path", sync([](auto&, auto&, ArgReader& r) -> json {
         auto name = r.string("name");
         if (!name) return nullptr;
         // An empty name or one containing a slash, such as "bin/sh" or "/usr/bin/x", returns null
         // without any search, so only bare names are looked up.
         if (name->empty() || name->find('/') != std::string::npos) return nullptr;
         auto found = platform::find_program(*name);
         // The found path is returned as a string, and null stands for no match.
         return found ? json(*found) : json(nullptr);
       }, "find_program_on_path")},
      {"ensure_core_permission", [](CommandRequest& req, const AppHandle&) {
         // This command reads no arguments and resolves with whatever JSON ensure_core_permission
         // passes to its callback.
         system::ensure_core_permission([responder = req.responder](json answer) { responder.resolve(answer); });
       }},
  };
  return *table;
}

}  // namespace

// The request is taken by value, so the handler works on this local copy, and an async handler may
// move out of it.
bool dispatch_command(CommandRequest request, const AppHandle& app) {
  const auto& table = command_table();
  auto it = table.find(request.name);  // exact, case-sensitive, whole-name match
  if (it == table.end()) return false;
  // Any answer to the request comes from the handler itself; the returned true only means that a
  // handler was found.
  it->second(request, app);
  return true;
}

}  // namespace lanvora::app
