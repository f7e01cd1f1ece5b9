#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

#include "util/unique_fd.h"

namespace lanvora::platform {

// File-system calls of the layers above, by path. Errors are errno values (0 for none).

// Whether anything stands at the path, a dangling link included.
bool path_exists(const std::string& path);
// Whether the path leads to something once its links are followed.
bool path_resolves(const std::string& path);
// Creates the folder and its missing parents (util::create_folders), with the system's
// description on failure.
std::optional<std::string> create_folders(const std::string& path, mode_t mode);
// Opens the file for writing from its start, created with `mode` (less the umask) if missing;
// an invalid descriptor with errno set on failure.
util::UniqueFd create_file(const std::string& path, mode_t mode);
// Opens the file for reading; an invalid descriptor with errno set on failure.
util::UniqueFd open_file(const std::string& path);
// 0 when the open descriptor is not a folder, else EISDIR (or the error of asking).
int refuse_folder(int fd);
// The open file's size in bytes; 0, or the error of asking.
int file_size(int fd, std::uint64_t* size);
int remove_file(const std::string& path);
// The target of a symbolic link; nothing, with the system's description in *error, on failure.
std::optional<std::string> read_link(const std::string& path, std::string* error);
int rename_path(const std::string& from, const std::string& to);

// An environment variable's value; nothing when it is unset or empty.
std::optional<std::string> env_value(const char* name);

}  // namespace lanvora::platform
