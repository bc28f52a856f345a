// The page's commands as the shell hands them over, run by the command dispatcher.
#pragma once

#include "managed_state.h"
#include "shell/application.h"

namespace tavel {

// Reads each call's arguments and runs dispatch_command against the application state and the
// clipboard found in `state` (both looked up per call: the state appears once the start-up hook
// has run). A name that is none of the commands gets command_not_found_error. `state` must outlive
// the handler.
shell::CommandHandler command_handler(ManagedState& state);

}  // namespace tavel
