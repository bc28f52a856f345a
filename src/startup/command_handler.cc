#include "startup/command_handler.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "clipboard_service.h"
#include "commands/command_errors.h"
#include "commands/dispatcher.h"
#include "shell/fault.h"

namespace tavel {
namespace {

class BridgeResponder final : public CommandResponder {
 public:
  explicit BridgeResponder(Responder& responder) : responder_(responder) {}
  void resolve(std::string json) override { responder_.ok(std::move(json)); }
  void reject(std::string message) override { responder_.error(std::move(message)); }

 private:
  Responder& responder_;
};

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
    BridgeResponder answer(responder);
    if (!dispatch_command(context, name, args, answer)) {
      responder.error(command_not_found_error(name));
    }
  };
}

}  // namespace tavel
