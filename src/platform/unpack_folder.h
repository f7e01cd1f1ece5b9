#pragma once
// A hidden folder inside the target folder where an extraction writes every file before any of
// them is placed, so that an install is whole or not made at all.
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>

namespace lanvora::platform {

class UnpackFolder {
 public:
  // Removes what killed extractions left in `folder` (unpack folders and files that no running
  // extraction holds), then makes this extraction's own. The system's description on failure.
  static std::variant<UnpackFolder, std::string> create(const std::string& folder);

  UnpackFolder(UnpackFolder&&) noexcept;
  UnpackFolder& operator=(UnpackFolder&&) = delete;
  // Removes the folder with whatever it still holds: files never placed, files they replaced.
  ~UnpackFolder();

  // A new empty file with `mode` that will go to `name` in the target folder, in place of the file
  // of an earlier call for that name; its descriptor, or -1 with errno set. A folder at `name`
  // is refused (EISDIR).
  int create_file(const std::string& name, mode_t mode);
  // Renames every file into place. Should one fail, those placed before it are put back as they
  // were and the failed name is given with the system's description.
  std::optional<std::pair<std::string, std::string>> place_all();

 private:
  struct State;
  explicit UnpackFolder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace lanvora::platform
