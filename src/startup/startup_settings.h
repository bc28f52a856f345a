// The settings the application starts with: read from settings.toml when it is usable, else the
// defaults with a French warning for the page. Unusable settings never stop the start, and
// nothing is ever written here.
#pragma once

#include <optional>
#include <string>

#include "tavel/config.h"

namespace tavel {

struct StartupSettings {
  TavelConfig settings;
  // Set when the file exists but could not be used; none when it was used, is absent, or is not
  // a regular file.
  std::optional<std::string> load_warning;
};

// Follows symbolic links. A path that cannot be queried or is not a regular file gives the
// defaults without a warning; a file that cannot be read (or is not UTF-8) or does not parse gives
// "réglages illisibles (…) : valeurs par défaut appliquées"; one that does not validate gives
// "réglages invalides (…) : valeurs par défaut appliquées".
StartupSettings load_startup_settings(const std::string& path);

}  // namespace tavel
