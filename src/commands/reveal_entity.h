// The reveal_entity command: the original behind one highlight of the latest run.
#pragma once

#include <string_view>

#include "commands/command_context.h"

namespace tavel {

// The original as a JSON string, or null when `id` is no entity of the latest run.
CommandOutcome reveal_entity_command(SharedAppState& shared, std::string_view id);

}  // namespace tavel
