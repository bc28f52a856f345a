// The restore command: the page's pasted answer with this session's substitutes put back.
#pragma once

#include <string_view>

#include "commands/command_context.h"

namespace tavel {

// {"text":…,"restored":n}, the whole scan under the lock (see restore_text).
CommandOutcome restore_command(SharedAppState& shared, std::string_view text);

}  // namespace tavel
