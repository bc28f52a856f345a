// The app_info command: the versions the page shows in its footer.
#pragma once

#include "commands/command_context.h"

namespace tavel {

// {"app_version":"1.0.0","core_version":"1.0.0"}. Needs no state and takes no lock.
CommandOutcome app_info_command();

}  // namespace tavel
