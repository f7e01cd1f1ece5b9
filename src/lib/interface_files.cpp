/*
 * Serves the embedded interface files with a content-security policy that is built on the first
 * call and reused afterwards; asset files are never served.
 */
#include "lib/interface_files.h"

#include "framework/application.h"
#include "framework/asset_server.h"
#include "framework/embedded_assets.h"
#include "lib/app_context.h"

namespace lanvora::app {

std::optional<framework::ServedFile> serve_interface_file(const std::string& path) {
  static const std::string policy = content_security_policy();
  auto served = framework::serve_asset(embedded_assets(), path, policy);
  // A path with no embedded asset answers nothing.
  if (!served) return std::nullopt;
  return framework::ServedFile{std::move(served->body), std::move(served->content_type)};
}

std::optional<framework::ServedFile> serve_asset_file(const std::string&) { return std::nullopt; }

}  // namespace lanvora::app
