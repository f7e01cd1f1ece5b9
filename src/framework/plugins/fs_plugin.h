#pragma once
#include "framework/plugin.h"

namespace lanvora::framework::plugins {

// The file-system plug-in: fs:exists, mkdir, read_file, read_text_file, read_dir, write_file,
// write_text_file, remove, copy_file, rename, stat, lstat, truncate. Each takes `path` (the copy
// and rename take `fromPath`/`toPath`, `oldPath`/`newPath`) and an optional base directory
// (`baseDir`, or `fromPathBaseDir`...). Paths are checked against the active grant's scope.
// Files that a page writes or copies never carry an execute bit: a page cannot make a program.
void register_fs_plugin(PluginRegistry& registry, const PluginEnv& env);

}  // namespace lanvora::framework::plugins
