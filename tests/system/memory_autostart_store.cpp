#include "memory_autostart_store.h"

#include <cerrno>
#include <stdexcept>

#include "platform/exe_path.h"

namespace lanvora::system::test {
namespace {

StoreFailure os_failure(int code) { return platform::os_error_text(code); }

}  // namespace

StoreFailure MemoryAutostartStore::injected(Call call) {
  if (throwing.count(call)) throw std::runtime_error("autostart store stopped");
  auto it = failures.find(call);
  if (it != failures.end()) return it->second;
  return std::nullopt;
}

class MemoryAutostartConnection : public AutostartConnection {
 public:
  using Call = MemoryAutostartStore::Call;
  explicit MemoryAutostartConnection(MemoryAutostartStore& store) : s_(store) {}

  StoreFailure open_root_folder() override { return s_.injected(Call::OpenRootFolder); }

  StoreFailure open_folder(const std::string& folder) override {
    if (auto failure = s_.injected(Call::OpenFolder)) return failure;
    return s_.folders.count(folder) ? std::nullopt : os_failure(ENOENT);
  }

  StoreFailure create_folder(const std::string& folder) override {
    if (auto failure = s_.injected(Call::CreateFolder)) return failure;
    if (s_.folders.count(folder)) return os_failure(EEXIST);
    s_.folders[folder];
    return std::nullopt;
  }

  StoreFailure find_task(const std::string& folder, const std::string& name) override {
    if (auto failure = s_.injected(Call::FindTask)) return failure;
    return task(folder, name) ? std::nullopt : os_failure(ENOENT);
  }

  StoreFailure delete_task(const std::string& folder, const std::string& name) override {
    if (auto failure = s_.injected(Call::DeleteTask)) return failure;
    if (!task(folder, name)) return os_failure(ENOENT);
    s_.folders[folder].erase(name);
    return std::nullopt;
  }

  StoreFailure register_task(const std::string& folder, const std::string& name,
                             const AutostartDefinition& definition) override {
    if (auto failure = s_.injected(Call::RegisterTask)) return failure;
    auto it = s_.folders.find(folder);
    if (it == s_.folders.end()) return os_failure(ENOENT);
    it->second[name] = definition;
    return std::nullopt;
  }

  StoreFailure delete_folder(const std::string& folder) override {
    if (auto failure = s_.injected(Call::DeleteFolder)) return failure;
    auto it = s_.folders.find(folder);
    if (it == s_.folders.end()) return os_failure(ENOENT);
    if (!it->second.empty()) return os_failure(ENOTEMPTY);
    s_.folders.erase(it);
    return std::nullopt;
  }

  StoreFailure read_logon_triggers(const std::string& folder, const std::string& name,
                                   std::vector<bool>* triggers) override {
    if (auto failure = s_.injected(Call::ReadLogonTriggers)) return failure;
    auto* t = task(folder, name);
    if (!t) return os_failure(ENOENT);
    *triggers = t->logon_triggers;
    return std::nullopt;
  }

 private:
  const AutostartDefinition* task(const std::string& folder, const std::string& name) const {
    auto f = s_.folders.find(folder);
    if (f == s_.folders.end()) return nullptr;
    auto t = f->second.find(name);
    return t == f->second.end() ? nullptr : &t->second;
  }

  MemoryAutostartStore& s_;
};

std::unique_ptr<AutostartConnection> MemoryAutostartStore::connect(std::string* error) {
  if (auto failure = injected(Call::Connect)) {
    if (error) *error = *failure;
    return nullptr;
  }
  return std::make_unique<MemoryAutostartConnection>(*this);
}

}  // namespace lanvora::system::test
