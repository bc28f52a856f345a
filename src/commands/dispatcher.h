// The page's fourteen commands: names, argument reading and the one answer each gives. Free of
// any toolkit, so tests and the shell's bridge drive it alike with JSON in and out.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/command_context.h"

namespace tavel {

// Receives exactly one answer per handled command.
class CommandResponder {
 public:
  virtual ~CommandResponder() = default;
  virtual void resolve(std::string json) = 0;
  virtual void reject(std::string message) = 0;
};

// Runs the command `name` (exact, case-sensitive) with its arguments object. Returns false,
// answering nothing, when the name is none of the fourteen: the caller answers
// command_not_found_error. Argument errors answer the missing- or invalid-argument error; the
// body's own failures its French text. Runs synchronously on the caller's thread.
bool dispatch_command(CommandContext& context, std::string_view name, const nlohmann::json& args,
                      CommandResponder& responder);

}  // namespace tavel
