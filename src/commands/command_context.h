// What a command body runs against: the shared application state and the clipboard.
#pragma once

#include <string>

#include "commands/copy_output.h"
#include "state/app_state.h"
#include "tavel/result.h"

namespace tavel {

struct CommandContext {
  SharedAppState* state = nullptr;  // null until the start-up hook registered it
  ClipboardAccess clipboard;
};

// A command's answer: the compact JSON text of its result, or its French error text.
using CommandOutcome = Result<std::string, std::string>;

}  // namespace tavel
