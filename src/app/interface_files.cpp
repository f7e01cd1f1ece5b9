/*
 * Serves the interface's files to the web view. Embedded assets are found by URL path and share
 * one security policy. Local files are read whole from disk, but only once their decoded path lies
 * inside the asset scope of the program folder.
 */
#include "app/interface_files.h"

#include <fstream>
#include <sstream>

#include "core_control/exe_paths.h"
#include "framework/application.h"
#include "framework/asset_scope.h"
#include "framework/asset_server.h"
#include "framework/embedded_assets.h"
#include "app/app_context.h"

namespace lanvora::app {

std::optional<framework::ServedFile> serve_interface_file(const std::string& path) {
  // Computed on the first call and reused by every later request.
  static const std::string policy = content_security_policy();
  auto served = framework::serve_asset(embedded_assets(), path, policy);
  if (!served) return std::nullopt;
  return framework::ServedFile{std::move(served->body), std::move(served->content_type)};
}

std::optional<framework::ServedFile> serve_asset_file(const std::string& encoded_path) {
  auto path = framework::asset_path_from_url_path(encoded_path);
  const std::string program_folder = core_control::get_exe_directory()[1];
  // An undecodable path, an unknown program folder or a path outside the scope all answer nothing,
  // as does a file that cannot be opened.
  if (!path || program_folder.empty() || !framework::asset_in_scope(*path, program_folder)) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream bytes;
  bytes << in.rdbuf();
  return framework::ServedFile{bytes.str(), framework::local_file_content_type(*path)};
}

}  // namespace lanvora::app
