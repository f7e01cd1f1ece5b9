#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "system/autostart_store.h"

namespace lanvora::system::test {

// A store kept in memory: it reaches the folder and failure cases that the
// autostart folder cannot show.
class MemoryAutostartStore : public AutostartStore {
 public:
  enum class Call {
    Connect, OpenRootFolder, OpenFolder, CreateFolder, FindTask, DeleteTask, RegisterTask,
    DeleteFolder, ReadLogonTriggers
  };

  std::unique_ptr<AutostartConnection> connect(std::string* error) override;

  // folder path -> task name -> definition; the root folder always exists.
  std::map<std::string, std::map<std::string, AutostartDefinition>> folders;
  // Calls that fail with the given error text.
  std::map<Call, std::string> failures;
  // Calls that throw, as a store whose work stops abnormally.
  std::set<Call> throwing;

 private:
  friend class MemoryAutostartConnection;
  StoreFailure injected(Call call);
};

}  // namespace lanvora::system::test
