#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lanvora::system {

// A failed store call answers its error text; success answers nothing.
using StoreFailure = std::optional<std::string>;

// What a logon task starts, and when.
struct AutostartDefinition {
  std::string description;
  std::string author;
  std::string program;                // full path of the program
  std::vector<std::string> arguments;
  std::string working_directory;
  std::vector<bool> logon_triggers;   // the enabled flag of each logon trigger, in order
};

// One session with the store of logon tasks. Tasks live in folders named by a path such as
// "\lanvoraGame" directly under the root folder "\".
class AutostartConnection {
 public:
  virtual ~AutostartConnection() = default;
  virtual StoreFailure open_root_folder() = 0;
  virtual StoreFailure open_folder(const std::string& folder) = 0;
  virtual StoreFailure create_folder(const std::string& folder) = 0;
  virtual StoreFailure find_task(const std::string& folder, const std::string& name) = 0;
  virtual StoreFailure delete_task(const std::string& folder, const std::string& name) = 0;
  // Creates the task or replaces one of the same name.
  virtual StoreFailure register_task(const std::string& folder, const std::string& name,
                                     const AutostartDefinition& definition) = 0;
  // Fails while the folder still holds a task.
  virtual StoreFailure delete_folder(const std::string& folder) = 0;
  // The enabled flag of each of the task's logon triggers, in order.
  virtual StoreFailure read_logon_triggers(const std::string& folder, const std::string& name,
                                           std::vector<bool>* triggers) = 0;
};

class AutostartStore {
 public:
  virtual ~AutostartStore() = default;
  // A new session; nothing (and *error set) when the store cannot be reached.
  virtual std::unique_ptr<AutostartConnection> connect(std::string* error) = 0;
};

// The user's XDG autostart folder, ${XDG_CONFIG_HOME:-$HOME/.config}/autostart. A folder
// "\name" holds one task: the entry name.desktop there, written atomically. The folder exists
// exactly while its entry does, since the autostart folder is shared with other programs and is
// never removed. A task has one logon trigger, enabled unless the entry says Hidden=true or
// X-GNOME-Autostart-enabled=false; an entry that cannot be read as a desktop entry is no task.
class XdgAutostartStore : public AutostartStore {
 public:
  std::unique_ptr<AutostartConnection> connect(std::string* error) override;
};

// The Exec value of a desktop entry that starts argv: every argument quoted, with the
// Desktop Entry escapes, as it stands in the file.
std::string desktop_exec_value(const std::vector<std::string>& argv);

// The store that the autostart commands use: the XDG store of the launcher's entry unless a
// test has put another in its place (nullptr restores it).
AutostartStore& autostart_store();
void override_autostart_store_for_tests(AutostartStore* store);

}  // namespace lanvora::system
