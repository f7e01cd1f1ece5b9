#pragma once
#include <QIcon>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

namespace lanvora::framework {

// An icon as the interface names it: the absolute path of an ICO or PNG file (every image of a
// multi-size ICO is kept), or the file's bytes as an array of numbers. The error text otherwise.
std::variant<QIcon, std::string> icon_from(const nlohmann::json& source);

}  // namespace lanvora::framework
