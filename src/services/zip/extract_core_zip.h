#pragma once
#include <optional>
#include <string>

namespace lanvora::services {

// Writes every safely named file of the zip at `zip_path` flat into the product folder
// (exe_dir_path of the product-folder suffix). Every file is written and checked before any is
// put in place, so an install is whole or leaves the folder as it was. Nothing on success; the
// text of the failure that ended the extraction otherwise.
std::optional<std::string> extract_core_zip(const std::string& zip_path);

}  // namespace lanvora::services
