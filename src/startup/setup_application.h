// The start-up hook: runs once on the main thread after the window exists, before any command.
#pragma once

#include <string>

#include "shell/application.h"
#include "tavel/result.h"

namespace tavel {

// Finds the per-user configuration directory (a start without one fails with
// "répertoire de configuration introuvable : unknown path") and registers the global shortcut of
// the default settings. Reading settings.toml and handing the application state to the shell
// join here with the settings and state code.
Result<Unit, std::string> setup_application(shell::App& app);

}  // namespace tavel
