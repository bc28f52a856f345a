// The exclude_value command: a value the session's later runs leave in clear.
#pragma once

#include <string_view>

#include "commands/command_context.h"

namespace tavel {

// Adds the Unicode lower-case form of `value` to the session's exclusions (once); answers null.
CommandOutcome exclude_value_command(SharedAppState& shared, std::string_view value);

}  // namespace tavel
