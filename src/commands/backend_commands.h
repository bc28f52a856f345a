// The two commands about the contextual detector.
#pragma once

#include "commands/command_context.h"

namespace tavel {

// {"mode":…,"detector":…|null,"alerts":[…]} after ensure_backend_selection, under the lock.
CommandOutcome backend_status_command(SharedAppState& shared);

// [{"name":…,"size":…},…] in the server's order. The lock is released before any network
// exchange; a failure answers the CoreError's French text with no prefix.
CommandOutcome list_ollama_models_command(SharedAppState& shared);

}  // namespace tavel
