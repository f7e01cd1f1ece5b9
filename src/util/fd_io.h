#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace lanvora::util {

// One read(2), retried while the system reports it interrupted.
ssize_t read_some(int fd, void* buf, std::size_t size);
// One pread(2) at `offset`, retried likewise.
ssize_t read_some_at(int fd, void* buf, std::size_t size, off_t offset);

// Reads to the end of the stream, appending to `out`; 0, or the error that stopped it (what was
// read before stays in `out`).
int read_all(int fd, std::string& out);

// Writes every byte, going on after short and interrupted writes; 0, or the error that stopped
// it (EIO for a write that took nothing).
int write_all(int fd, const void* data, std::size_t size);
inline int write_all(int fd, std::string_view data) { return write_all(fd, data.data(), data.size()); }

// Creates the folder and every missing parent with `mode` (less the umask, as mkdir(2) does);
// 0 when it is a folder afterwards, else the error (ENOTDIR when something else stands there).
int create_folders(const std::string& path, mode_t mode);

}  // namespace lanvora::util
