#include "system/autostart.h"

#include <cerrno>
#include <future>
#include <system_error>
#include <thread>

#include "core_control/app_log.h"
#include "core_control/exe_paths.h"
#include "platform/console.h"
#include "platform/exe_path.h"
#include "platform/files.h"
#include "system/system_commands.h"

namespace lanvora::system {
namespace {

using platform::console_line;

// The I/O error of an executable path that the system cannot tell.
std::string exe_path_error() {
  std::string error;
  if (!platform::current_exe_path(&error)) return error;
  return platform::os_error_text(ENOENT);
}

// The system marks the path of an executable that was removed or replaced while it ran with
// " (deleted)"; an entry naming it would start nothing. A file that really has such a name is fine.
bool names_a_deleted_file(const std::string& path) {
  return path.ends_with(" (deleted)") && !platform::path_resolves(path);
}

std::optional<std::string> enable_task(AutostartConnection& service) {
  AutostartDefinition definition;
  definition.description = "LanvoraGame auto start task";
  definition.author = "LanvoraGame";
  definition.logon_triggers = {true};
  auto [exe_path, exe_folder] = core_control::get_exe_directory();
  if (exe_path.empty()) return exe_path_error();
  if (names_a_deleted_file(exe_path)) return platform::os_error_text(ENOENT);
  definition.program = exe_path;
  definition.arguments = {"--task-auto-start"};
  // The core's log folder is relative to the working directory: start in the program folder.
  definition.working_directory = exe_folder;
  if (auto error = prepare_task_folder(service, kAutostartTaskFolder, kAutostartTaskName)) return error;
  return service.register_task(kAutostartTaskFolder, kAutostartTaskName, definition);
}

std::optional<std::string> disable_task(AutostartConnection& service) {
  if (auto error = service.open_folder(kAutostartTaskFolder)) return error;
  if (auto error = service.delete_task(kAutostartTaskFolder, kAutostartTaskName)) return error;
  console_line("Task AutoStart Task deleted successfully.");
  if (auto error = service.open_root_folder()) return error;
  if (auto error = service.delete_folder(kAutostartTaskFolder)) return error;
  console_line("Task folder lanvoraGame deleted successfully.");
  return std::nullopt;
}

struct AutostartWorkerCaptures {
  std::promise<void> report;  // the sending end: released unsent, it still ends the wait
  bool enabled;
};

void autostart_worker_thread(AutostartWorkerCaptures captures) {
  try {
    if (auto error = set_autostart_task(captures.enabled)) app_error("Error: " + *error);
    captures.report.set_value();
  } catch (...) {
    // The work stopped abnormally: only this thread ends; releasing the captures closes the
    // channel and the waiting command answers.
  }
}

}  // namespace

std::optional<std::string> prepare_task_folder(AutostartConnection& service,
                                               const std::string& folder_path, const std::string& task_name) {
  if (auto error = service.open_root_folder()) return error;
  if (service.open_folder(folder_path)) {
    console_line("创建新的任务文件夹: " + folder_path);
    if (auto error = service.create_folder(folder_path)) {
      app_error("创建任务文件夹失败: " + *error);
      return error;
    }
    console_line("成功创建任务文件夹");
    return std::nullopt;
  }
  console_line("任务文件夹已存在: " + folder_path);
  if (!service.find_task(folder_path, task_name)) {
    console_line("发现同名任务: " + task_name + "，准备删除");
    if (auto error = service.delete_task(folder_path, task_name)) {
      app_error("删除现有任务失败: " + *error);
    } else {
      console_line("成功删除现有任务");
    }
  }
  return std::nullopt;
}

std::optional<std::string> set_autostart_task(bool enabled) {
  std::string error;
  auto service = autostart_store().connect(&error);
  if (!service) return error;
  return enabled ? enable_task(*service) : disable_task(*service);
}

void spawn_autostart(bool enabled) {
  std::promise<void> report;
  auto done = report.get_future();
  try {
    std::thread(autostart_worker_thread, AutostartWorkerCaptures{std::move(report), enabled}).detach();
  } catch (const std::system_error& e) {
    // No worker: the task is untouched and there is nothing to wait for.
    app_error("Error: " + platform::os_error_text(e.code().value()));
    return;
  }
  done.wait();
}

bool autostart_is_enabled() {
  std::string error;
  auto service = autostart_store().connect(&error);
  if (!service) return false;
  if (service->open_folder(kAutostartTaskFolder)) return false;
  std::vector<bool> triggers;
  if (service->read_logon_triggers(kAutostartTaskFolder, kAutostartTaskName, &triggers)) return false;
  return !triggers.empty() && triggers.front();
}

}  // namespace lanvora::system
