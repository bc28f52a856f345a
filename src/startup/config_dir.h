// Where the application's settings file lives.
#pragma once

#include <string>
#include <string_view>

#include "tavel/result.h"

namespace tavel {

// The per-user configuration directory: XDG_CONFIG_HOME when set to an absolute path, else the
// home directory joined with ".config" (HOME when set and not empty, else the user database's
// entry of the real user id). Fails with "unknown path" when neither gives a directory.
Result<std::string, std::string> user_config_dir();

// "<config_dir>/<identifier>/settings.toml", joining with "/" unless the left side already ends
// with one; nothing is normalised and nothing needs to exist.
std::string settings_path(std::string_view config_dir, std::string_view identifier);

}  // namespace tavel
