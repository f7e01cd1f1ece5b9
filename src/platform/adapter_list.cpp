/*
 * Lists network interfaces from the system's name index, sorted by index. Each one is described
 * from its sysfs folder: the ifalias text when it is non-empty, else the last component of the
 * device's driver link.
 */
#include "platform/adapter_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <net/if.h>
#include <unistd.h>

namespace lanvora::platform {
namespace {

std::string read_alias(const std::string& dir) {
  std::ifstream in(dir + "/ifalias", std::ios::binary);
  if (!in) return "";
  std::string alias((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!alias.empty() && alias.back() == '\n') alias.pop_back();
  return alias;
}

std::string read_driver(const std::string& dir) {
  std::string link = dir + "/device/driver";
  std::string target(4096, '\0');
  ssize_t n = readlink(link.c_str(), target.data(), target.size());
  // A result that fills the whole buffer may be cut short, so it is treated like a failure and
  // gives no name.
  if (n <= 0 || static_cast<size_t>(n) >= target.size()) return "";
  target.resize(static_cast<size_t>(n));
  auto slash = target.find_last_of('/');
  return slash == std::string::npos ? target : target.substr(slash + 1);
}

}  // namespace

std::optional<std::vector<NetworkAdapter>> list_network_adapters() {
  struct if_nameindex* list = if_nameindex();
  if (!list) return std::nullopt;
  std::vector<std::pair<unsigned, std::string>> interfaces;
  for (auto* entry = list; entry->if_name != nullptr; ++entry)
    interfaces.emplace_back(entry->if_index, entry->if_name);
  // The entries are copied into strings first, since freeing the list frees their names.
  if_freenameindex(list);
  std::stable_sort(interfaces.begin(), interfaces.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::vector<NetworkAdapter> adapters;
  adapters.reserve(interfaces.size());
  for (auto& interface : interfaces) {
    std::string& name = interface.second;
    std::string dir = "/sys/class/net/" + name;
    std::string description = read_alias(dir);
    if (description.empty()) description = read_driver(dir);
    adapters.push_back({std::move(name), std::move(description)});
  }
  return adapters;
}

}  // namespace lanvora::platform
