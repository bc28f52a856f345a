#include "commands/dispatcher.h"

#include <functional>
#include <unordered_map>

#include "commands/anonymize.h"
#include "commands/arguments.h"
#include "commands/backend_commands.h"
#include "commands/command_errors.h"
#include "commands/json_out.h"
#include "commands/restore.h"
#include "commands/settings_commands.h"
#include "settings/settings_json.h"
#include "tavel/text.h"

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

using Body = std::function<CommandOutcome(CommandContext&, SharedAppState&, const Arguments&)>;

// Reads one argument with `reader`, then runs `then` on it; an argument error is the answer.
template <typename T, typename Then>
CommandOutcome with_argument(const Arguments& args, std::string_view key,
                             Result<T, std::string> (*reader)(const Json&), Then then) {
  auto value = args.read<T>(key, reader);
  if (!value.ok()) return fail(std::move(value.error()));
  return then(std::move(value.value()));
}

CommandOutcome restore_body(CommandContext&, SharedAppState& shared, const Arguments& args) {
  return with_argument<std::string>(args, "text", read_text_argument, [&](std::string text) {
    RestoreResult restored;
    {
      auto state = lock_app_state(shared);
      restored = restore_text(state->session.session_mapping, text);
    }
    std::string out = "{\"text\":";
    append_json_string(restored.text, out);
    out += ",\"restored\":" + std::to_string(restored.restored) + '}';
    return CommandOutcome(std::move(out));
  });
}

CommandOutcome reveal_entity_body(CommandContext&, SharedAppState& shared, const Arguments& args) {
  return with_argument<std::string>(args, "id", read_text_argument, [&](std::string id) {
    std::optional<std::string> original;
    {
      auto state = lock_app_state(shared);
      original = reveal_original(state->session, id);
    }
    if (!original) return CommandOutcome(std::string("null"));
    std::string out;
    append_json_string(*original, out);
    return CommandOutcome(std::move(out));
  });
}

CommandOutcome exclude_value_body(CommandContext&, SharedAppState& shared, const Arguments& args) {
  return with_argument<std::string>(args, "value", read_text_argument, [&](std::string value) {
    auto state = lock_app_state(shared);
    state->session.excluded_values.insert(unicode_lower(value));
    return CommandOutcome(std::string("null"));
  });
}

CommandOutcome copy_output_body(CommandContext& context, SharedAppState& shared,
                                const Arguments& args) {
  return with_argument<std::string>(args, "text", read_text_argument, [&](std::string text) {
    std::uint64_t seconds = 0;
    {
      auto state = lock_app_state(shared);
      seconds = state->settings.clipboard_clear_seconds;
    }
    auto copied = copy_to_clipboard(context.clipboard, text, seconds);
    wipe_bytes(text.data(), text.capacity());
    if (!copied.ok()) return CommandOutcome(fail(std::move(copied.error())));
    return CommandOutcome(std::to_string(copied.value()));
  });
}

const std::unordered_map<std::string_view, Body>& command_table() {
  static const std::unordered_map<std::string_view, Body> table = {
      {"anonymize",
       [](CommandContext&, SharedAppState& shared, const Arguments& args) {
         return with_argument<AnonymizeRequest>(
             args, "request", read_anonymize_request,
             [&](AnonymizeRequest request) { return anonymize_command(shared, request); });
       }},
      {"restore", restore_body},
      {"reveal_entity", reveal_entity_body},
      {"exclude_value", exclude_value_body},
      {"new_session",
       [](CommandContext&, SharedAppState& shared, const Arguments&) {
         auto state = lock_app_state(shared);
         reset_session(state->session);
         return CommandOutcome(std::string("null"));
       }},
      {"session_size",
       [](CommandContext&, SharedAppState& shared, const Arguments&) {
         auto state = lock_app_state(shared);
         return CommandOutcome(std::to_string(state->session.session_mapping.forward_table.size()));
       }},
      {"get_settings", [](CommandContext&, SharedAppState& shared,
                          const Arguments&) { return get_settings_command(shared); }},
      {"save_settings",
       [](CommandContext&, SharedAppState& shared, const Arguments& args) {
         return with_argument<TavelConfig>(
             args, "config", settings_from_json,
             [&](TavelConfig config) { return save_settings_command(shared, std::move(config)); });
       }},
      {"import_settings",
       [](CommandContext&, SharedAppState& shared, const Arguments& args) {
         return with_argument<std::string>(
             args, "tomlSource", read_text_argument,
             [&](std::string source) { return import_settings_command(shared, source); });
       }},
      {"export_settings", [](CommandContext&, SharedAppState& shared,
                             const Arguments&) { return export_settings_command(shared); }},
      {"list_ollama_models", [](CommandContext&, SharedAppState& shared,
                                const Arguments&) { return list_ollama_models_command(shared); }},
      {"backend_status", [](CommandContext&, SharedAppState& shared,
                            const Arguments&) { return backend_status_command(shared); }},
      {"copy_output", copy_output_body},
  };
  return table;
}

}  // namespace

bool dispatch_command(CommandContext& context, std::string_view name, const Json& args,
                      CommandResponder& responder) {
  // app_info is the one command that needs no state and takes no lock.
  if (name == "app_info") {
    responder.resolve(R"({"app_version":"1.0.0","core_version":"1.0.0"})");
    return true;
  }
  const auto& table = command_table();
  const auto found = table.find(name);
  if (found == table.end()) return false;
  if (context.state == nullptr) {
    responder.reject(state_not_managed_error());
    return true;
  }
  CommandOutcome outcome = found->second(context, *context.state, Arguments(name, args));
  if (outcome.ok()) {
    responder.resolve(std::move(outcome.value()));
  } else {
    responder.reject(std::move(outcome.error()));
  }
  return true;
}

}  // namespace tavel
