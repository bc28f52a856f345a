// The start-up hook: runs once on the main thread after the window exists, before any command.
#pragma once

#include <string>

#include "shell/application.h"
#include "tavel/result.h"

namespace tavel {

// Finds the per-user configuration directory (a start without one fails with
// "répertoire de configuration introuvable : unknown path"), loads the settings (or the defaults)
// and registers their global shortcut. The session and the application state built from them
// join here with the state code.
Result<Unit, std::string> setup_application(shell::App& app);

}  // namespace tavel
