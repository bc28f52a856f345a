// The copy_output command: the output on the clipboard, cleared again after the settings' delay.
#pragma once

#include <string>

#include "commands/command_context.h"

namespace tavel {

// Reads clipboard_clear_seconds under the lock, then copies without it (copy_to_clipboard).
// Answers the delay as a JSON number, or "copie impossible : {}". `text` is wiped before return.
CommandOutcome copy_output_command(SharedAppState& shared, const ClipboardAccess& clipboard,
                                   std::string text);

}  // namespace tavel
