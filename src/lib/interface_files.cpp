// INTERIM: serves the built interface from disk until the embedded table lands.
#include "lib/interface_files.h"

#include <fstream>
#include <sstream>

namespace lanvora::app {

std::optional<framework::ServedFile> serve_interface_file(const std::string& path) {
  std::string p = path;
  if (p.empty() || p == "/") p = "/index.html";
  std::ifstream in(std::string(LANVORA_UI_DIST_DIR) + p, std::ios::binary);
  if (!in) in.open(std::string(LANVORA_UI_DIST_DIR) + "/index.html", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string mime = "text/html";
  if (p.ends_with(".js")) mime = "text/javascript";
  if (p.ends_with(".css")) mime = "text/css";
  return framework::ServedFile{ss.str(), mime};
}

std::optional<framework::ServedFile> serve_asset_file(const std::string&) { return std::nullopt; }

}  // namespace lanvora::app
