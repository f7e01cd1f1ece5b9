#pragma once
#include "framework/plugin.h"

namespace lanvora::framework::plugins {

// The shell plug-in, within the active grant's execute and spawn lists:
// - shell:execute { program, args, encoding? } runs the entry's program to its end and answers
//   { code, signal, stdout, stderr }, the output decoded with the named encoding (UTF-8 when none);
// - shell:spawn { program, args, encoding? } starts it and answers { pid } once started; its
//   output lines and its end reach the calling window as the event "shell-child" with the payload
//   { pid, kind: "stdout" | "stderr", line } or { pid, kind: "terminated", code, signal };
// - shell:open { path } hands a mailto:, tel:, http:// or https:// target, or the existing
//   absolute path of a local file, to the system's default handler (xdg-open), answering once the
//   handler has taken it ("xdg-open exited with code N" when it could not); an executable file
//   is started directly, in its own folder, and answered at once.
// Programs always get an argument vector, never a shell.
void register_shell_plugin(PluginRegistry& registry, const PluginEnv& env);

inline constexpr const char* kShellChildEvent = "shell-child";

}  // namespace lanvora::framework::plugins
