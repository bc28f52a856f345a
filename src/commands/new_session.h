// The new_session command: forget every substitute, the latest run and the exclusions.
#pragma once

#include "commands/command_context.h"

namespace tavel {

// Resets the session (reset_session); the detector selection stays. Answers null.
CommandOutcome new_session_command(SharedAppState& shared);

}  // namespace tavel
