// The application's fixed description for the shell.
#pragma once

#include "shell/app_manifest.h"

namespace tavel {

// Every field but the assets is a constant of the program; the result is the same on every call.
shell::AppManifest build_app_manifest(shell::AssetTable assets);

}  // namespace tavel
