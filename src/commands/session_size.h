// The session_size command: how many originals the session has replaced so far.
#pragma once

#include "commands/command_context.h"

namespace tavel {

// The number of original-to-substitute entries of the session, as a JSON number.
CommandOutcome session_size_command(SharedAppState& shared);

}  // namespace tavel
