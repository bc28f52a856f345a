#include "startup/command_handler.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "clipboard_service.h"
#include "commands/dispatcher.h"
#include "shell/fault.h"

namespace tavel {
namespace {

ClipboardAccess clipboard_access(const ManagedState& state) {
  ClipboardAccess access{state.find_shared<ClipboardService>(), {}};
  if (!access.service) access.setup_error = "service de presse-papiers non enregistré";
  return access;
}

}  // namespace

shell::CommandHandler command_handler(ManagedState& state) {
  return [&state](std::string name, std::string args_json, Responder responder) {
    CommandContext context{state.find<SharedAppState>(), clipboard_access(state)};
    // The bridge writes the arguments as JSON itself, every string valid UTF-8, so they always
    // parse.
    const nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
    if (args.is_discarded()) shell::fatal("command arguments are not JSON");
    // A name that is no command leaves the responder unanswered: released, it refuses the name.
    dispatch_command(context, name, args, responder);
  };
}

}  // namespace tavel
