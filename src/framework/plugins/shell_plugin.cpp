#include "framework/plugins/shell_plugin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "framework/acl/acl.h"
#include "framework/plugins/path_plugin.h"
#include "framework/plugins/plugin_util.h"
#include "framework/worker_pool.h"
#include "platform/exe_path.h"
#include "platform/process.h"
#include "platform/process_async.h"
#include "platform/process_capture.h"
#include "util/fd_io.h"
#include "util/line_splitter.h"

namespace lanvora::framework::plugins {
namespace {

using nlohmann::json;

// The plug-in's default rule for targets of `open`.
constexpr const char* kOpenRule = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// The exit code when the child exited by itself, else the signal that ended it.
json exit_fields(const platform::ExitStatus& st) {
  return {{"code", st.code ? json(*st.code) : json(nullptr)}, {"signal", st.code ? json(nullptr) : json(st.signal)}};
}

struct Checked {
  platform::SpawnRequest request;
  acl::BuiltinProgram builtin;  // set: the launcher serves the program itself
  std::string encoding;
};

// The scope check of an execute or spawn call, giving the child to start with its output piped;
// the refusal text otherwise.
std::variant<Checked, std::string> check(acl::ShellKind kind, const PluginCall& call) {
  auto name = string_arg(call.args, "program");
  if (!name) return std::string("missing required key program");
  auto authority = acl::active_authority();
  if (!authority) return "Scoped command " + *name + " not found";
  auto scoped = authority->check_shell(kind, *name, call.args.is_object() && call.args.contains("args")
                                                        ? call.args["args"]
                                                        : json(nullptr));
  if (scoped.index() == 1) return std::get<1>(scoped);
  std::string encoding = string_arg(call.args, "encoding").value_or("utf-8");
  if (!decode_text("", encoding)) return "unknown encoding " + encoding;
  auto& cmd = std::get<0>(scoped);
  if (cmd.utf8_output) encoding = "utf-8";
  Checked out;
  out.request.args = std::move(cmd.args);
  out.encoding = encoding;
  if (cmd.builtin) {
    // Served here, to its end: nothing of it can be left running.
    if (kind == acl::ShellKind::Spawn) return platform::os_error_text(ENOENT);
    out.builtin = std::move(cmd.builtin);
    return out;
  }
  // An entry without a program on this system, or a program that is not installed, cannot start.
  auto program = platform::find_program(cmd.program);
  if (!program) return platform::os_error_text(ENOENT);
  out.request.program = *program;
  out.request.in = platform::Stdio::Null;
  out.request.out = platform::Stdio::Pipe;
  out.request.err = platform::Stdio::Pipe;
  return out;
}

// Reads a stream to its end, handing over each line without its line end.
void pump_lines(int fd, const std::function<void(std::string)>& on_line) {
  util::LineSplitter lines;
  auto hand_over = [&](std::string_view line, bool) { on_line(std::string(line)); };
  char buf[8192];
  for (;;) {
    const ssize_t n = util::read_some(fd, buf, sizeof buf);
    if (n <= 0) break;
    lines.feed(std::string_view(buf, static_cast<std::size_t>(n)), hand_over);
  }
  lines.finish(hand_over);
}

json execute_answer(const platform::Captured& captured, const std::string& encoding) {
  json answer = exit_fields(captured.status);
  answer["stdout"] = *decode_text(captured.out, encoding);
  answer["stderr"] = *decode_text(captured.err, encoding);
  return answer;
}

// The program is started here and answers when it has ended; no worker waits for it meanwhile,
// so programs that hang cannot starve the run-time.
void execute(PluginCall& call) {
  auto checked = check(acl::ShellKind::Execute, call);
  if (checked.index() == 1) {
    call.responder.reject(std::get<1>(checked));
    return;
  }
  auto& c = std::get<0>(checked);
  auto answer = [encoding = c.encoding, responder = call.responder](std::optional<platform::Captured> captured,
                                                                    const std::string& error) {
    if (captured) responder.resolve(execute_answer(*captured, encoding));
    else responder.reject(error);
  };
  if (c.builtin) {
    spawn_task(call.responder, call.operation, [builtin = std::move(c.builtin), args = std::move(c.request.args), answer] {
      builtin(args, [answer](platform::Captured captured) { answer(std::move(captured), ""); });
    });
    return;
  }
  std::string error;
  auto child = platform::spawn(c.request, &error);
  if (!child) {
    call.responder.reject(error);
    return;
  }
  platform::capture_async(std::move(*child), answer);
}

void spawn(PluginCall& call, const PluginEnv& env) {
  auto checked = check(acl::ShellKind::Spawn, call);
  if (checked.index() == 1) {
    call.responder.reject(std::get<1>(checked));
    return;
  }
  auto& c = std::get<0>(checked);
  std::string error;
  auto child = platform::spawn(c.request, &error);
  if (!child) {
    call.responder.reject(error);
    return;
  }
  const std::uint32_t pid = child->pid();
  call.responder.resolve({{"pid", pid}});
  // A spawned program may run for as long as the launcher: its readers get threads of their own.
  auto emit = [emit_to = env.emit_to, label = call.window_label](const json& payload) {
    if (emit_to) emit_to(label, kShellChildEvent, payload);
  };
  auto owned = std::make_shared<platform::Child>(std::move(*child));
  std::thread([owned, pid, emit, encoding = c.encoding] {
    auto forward = [&](const char* kind) {
      return [&, kind](std::string line) {
        emit({{"pid", pid}, {"kind", kind}, {"line", *decode_text(line, encoding)}});
      };
    };
    std::thread err([&] { pump_lines(owned->stderr_fd(), forward("stderr")); });
    pump_lines(owned->stdout_fd(), forward("stdout"));
    err.join();
    json end = exit_fields(owned->wait());
    end["pid"] = pid;
    end["kind"] = "terminated";
    emit(end);
  }).detach();
}

void open(PluginCall& call) {
  auto target = string_arg(call.args, "path");
  if (!target) {
    call.responder.reject("missing required key path");
    return;
  }
  if (auto refusal = nul_refusal(*target)) {
    call.responder.reject(*refusal);
    return;
  }
  platform::SpawnRequest request;
  request.in = platform::Stdio::Null;
  std::string error;
  std::optional<platform::Child> child;
  struct stat st {};
  const bool address = acl::full_match(kOpenRule, *target);
  const bool local_file = !address && target->starts_with('/') && ::stat(target->c_str(), &st) == 0;
  if (!address && !local_file) {
    call.responder.reject(std::string("Scoped command argument at position 0 was found, but failed regex validation ") +
                          kOpenRule);
    return;
  }
  if (local_file && S_ISREG(st.st_mode) && ::access(target->c_str(), X_OK) == 0) {
    // A program (a game) starts directly, in its own folder. A file the system cannot run (a
    // Windows program on a shared drive whose files all carry the execute bit) is never handed to
    // a shell: it goes to the default handler below.
    request.program = *target;
    request.cwd = pathops::dirname(*target);
    child = platform::spawn(request, &error);
    request.cwd.clear();
  }
  if (child) {
    // The child is reaped in the background; nobody waits for it here.
    call.responder.resolve(nullptr);
    return;
  }
  auto opener = platform::find_program("xdg-open");
  if (!opener) {
    call.responder.reject("xdg-open: " + platform::os_error_text(ENOENT));
    return;
  }
  request.program = *opener;
  request.args = {*target};
  // The opener ends once it has handed the target over, or at once when it cannot: its exit code
  // says why (2: no such file, 3: no program for it, 4: the program failed). Its output is its own.
  request.out = platform::Stdio::Pipe;
  request.err = platform::Stdio::Pipe;
  child = platform::spawn(request, &error);
  if (!child) {
    call.responder.reject("xdg-open: " + error);
    return;
  }
  platform::capture_async(std::move(*child), [responder = call.responder](std::optional<platform::Captured> captured,
                                                                          const std::string& failure) {
    if (!captured) return responder.reject("xdg-open: " + failure);
    if (captured->status.success()) return responder.resolve(nullptr);
    responder.reject(platform::describe_end("xdg-open", captured->status));
  });
}

}  // namespace

void register_shell_plugin(PluginRegistry& registry, const PluginEnv& env) {
  registry.add("shell:execute", execute);
  registry.add("shell:spawn", [env](PluginCall& call) { spawn(call, env); });
  registry.add("shell:open", open);
}

}  // namespace lanvora::framework::plugins
