#pragma once
#include <string>

namespace lanvora::platform {

// Per-user folders of an application, named by its identifier (XDG base directories):
// data ${XDG_DATA_HOME:-~/.local/share}/<id>, config ${XDG_CONFIG_HOME:-~/.config}/<id>,
// cache ${XDG_CACHE_HOME:-~/.cache}/<id>. Nothing is created here.
std::string user_data_dir(const std::string& identifier);
std::string user_config_dir(const std::string& identifier);
std::string user_cache_dir(const std::string& identifier);
// The application log folder: the data folder followed by "/logs".
std::string user_log_dir(const std::string& identifier);
// The user's home folder ($HOME, else the password database).
std::string home_dir();

}  // namespace lanvora::platform
