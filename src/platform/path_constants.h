#pragma once
// Suffixes of every path under the executable's folder. Each begins with the separator and is
// joined to the folder by plain concatenation.
namespace lanvora::platform {

inline constexpr const char* kPathSeparator = "/";
inline constexpr const char* kCoreProgramSuffix = "/lanvora/lanvora-core";
inline constexpr const char* kCliProgramSuffix = "/lanvora/lanvora-cli";
inline constexpr const char* kProductFolderSuffix = "/lanvora";
inline constexpr const char* kCacheFolderSuffix = "/lanvora/cache";
inline constexpr const char* kGuiLogsFolderSuffix = "/lanvora/guiLogs";

}  // namespace lanvora::platform
