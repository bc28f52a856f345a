// The page's commands, app_info and one line each in command_table() (dispatcher.cc): names,
// argument reading and the one answer each gives. Free of any toolkit, so tests and the shell's
// bridge drive it alike with JSON in and out.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "commands/command_context.h"
#include "responder.h"

namespace tavel {

// Runs the command `name` (exact, case-sensitive) with its arguments object and answers through
// `responder`. Returns false, answering nothing, when the name is none of them: the
// responder, released unanswered, then refuses the name. Argument errors answer the missing- or
// invalid-argument error; the body's own failures its French text. Runs synchronously on the
// caller's thread.
bool dispatch_command(CommandContext& context, std::string_view name, const nlohmann::json& args,
                      Responder& responder);

}  // namespace tavel
