// The start-up hook: runs once on the main thread after the window exists, before any command.
#pragma once

#include <string>

#include "shell/application.h"
#include "tavel/result.h"

namespace tavel {

// Finds the per-user configuration directory (a start without one fails with
// "répertoire de configuration introuvable : unknown path"), loads the settings (or the defaults,
// with the warning kept for the page), builds the application state around a new session and
// hands it to the shell as managed state, then registers the configured global shortcut. Reads
// only: no file or directory is created.
Result<Unit, std::string> setup_application(shell::App& app);

}  // namespace tavel
