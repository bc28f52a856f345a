// The command table: each name with how its arguments are read and the body it runs. The bodies
// live one per file; the table only reads arguments and answers.
#include "commands/dispatcher.h"

#include <functional>
#include <unordered_map>

#include "commands/anonymize.h"
#include "commands/app_info.h"
#include "commands/arguments.h"
#include "commands/backend_commands.h"
#include "commands/command_errors.h"
#include "commands/copy_output_command.h"
#include "commands/exclude_value.h"
#include "commands/new_session.h"
#include "commands/restore_command.h"
#include "commands/reveal_entity.h"
#include "commands/session_size.h"
#include "commands/settings_commands.h"
#include "settings/settings_json.h"

namespace tavel {
namespace {

using Json = nlohmann::json;

// Gives a command body its arguments by key, answering the argument errors itself.
class Arguments {
 public:
  Arguments(std::string_view command, const Json& args) : command_(command), args_(args) {}

  template <typename T>
  Result<T, std::string> read(std::string_view key,
                              Result<T, std::string> (*reader)(const Json&)) const {
    if (!args_.is_object()) return fail(missing_argument_error(command_, key));
    const auto found = args_.find(std::string(key));
    if (found == args_.end()) return fail(missing_argument_error(command_, key));
    auto value = reader(*found);
    if (!value.ok()) return fail(invalid_argument_error(command_, key, value.error()));
    return value;
  }

 private:
  std::string_view command_;
  const Json& args_;
};

using Command = std::function<CommandOutcome(CommandContext&, SharedAppState&, const Arguments&)>;

// A command whose body takes the state only.
Command without_arguments(CommandOutcome (*body)(SharedAppState&)) {
  return [body](CommandContext&, SharedAppState& shared, const Arguments&) { return body(shared); };
}

// A command whose body takes the state and the one argument `key`, read with `reader`; an
// argument error is the answer and the body does not run.
template <typename T, typename Body>
Command with_argument(std::string_view key, Result<T, std::string> (*reader)(const Json&),
                      Body body) {
  return [key, reader, body](CommandContext&, SharedAppState& shared,
                             const Arguments& args) -> CommandOutcome {
    auto value = args.read<T>(key, reader);
    if (!value.ok()) return fail(std::move(value.error()));
    return body(shared, std::move(value.value()));
  };
}

// The one body that needs the clipboard besides the state.
CommandOutcome copy_output(CommandContext& context, SharedAppState& shared, const Arguments& args) {
  auto text = args.read<std::string>("text", read_text_argument);
  if (!text.ok()) return fail(std::move(text.error()));
  return copy_output_command(shared, context.clipboard, std::move(text.value()));
}

// Every command but app_info, which needs no state.
const std::unordered_map<std::string_view, Command>& command_table() {
  static const std::unordered_map<std::string_view, Command> table = {
      {"anonymize", with_argument("request", read_anonymize_request, anonymize_command)},
      {"restore", with_argument("text", read_text_argument, restore_command)},
      {"reveal_entity", with_argument("id", read_text_argument, reveal_entity_command)},
      {"exclude_value", with_argument("value", read_text_argument, exclude_value_command)},
      {"new_session", without_arguments(new_session_command)},
      {"session_size", without_arguments(session_size_command)},
      {"get_settings", without_arguments(get_settings_command)},
      {"save_settings", with_argument("config", settings_from_json, save_settings_command)},
      {"import_settings", with_argument("tomlSource", read_text_argument, import_settings_command)},
      {"export_settings", without_arguments(export_settings_command)},
      {"list_ollama_models", without_arguments(list_ollama_models_command)},
      {"backend_status", without_arguments(backend_status_command)},
      {"copy_output", copy_output},
  };
  return table;
}

void answer(CommandOutcome outcome, Responder& responder) {
  if (outcome.ok()) {
    responder.ok(std::move(outcome.value()));
  } else {
    responder.error(std::move(outcome.error()));
  }
}

}  // namespace

bool dispatch_command(CommandContext& context, std::string_view name, const Json& args,
                      Responder& responder) {
  if (name == "app_info") {
    answer(app_info_command(), responder);
    return true;
  }
  const auto& table = command_table();
  const auto found = table.find(name);
  if (found == table.end()) return false;
  if (context.state == nullptr) {
    responder.error(state_not_managed_error());
    return true;
  }
  answer(found->second(context, *context.state, Arguments(name, args)), responder);
  return true;
}

}  // namespace tavel
