/*
 * Writes the JSON of the two backend commands by hand. The status command holds the state lock
 * while it reads the selection and builds its answer. The model list copies the URL and timeout
 * under the lock, then talks to the server with the lock released and writes each model as a name
 * and a size.
 */
#include "commands/backend_commands.h"

#include "commands/json_out.h"
#include "tavel/ollama_client.h"
#include "tavel/text.h"

namespace tavel {

CommandOutcome backend_status_command(SharedAppState& shared) {
  auto state = lock_app_state(shared);
  ensure_backend_selection(*state);
  const BackendSelection& selection = state->current_selection();
  // The mode is written as its display name in lower case.
  std::string out = "{\"mode\":";
  append_json_string(ascii_lower(detection_mode_display_name(selection.mode)), out);
  out += ",\"detector\":";
  // The detector is written as null when the selection holds none.
  if (selection.detector) {
    append_json_string(selection.detector->name(), out);
  } else {
    out += "null";
  }
  out += ',';
  write_alerts_field(selection.alerts, out);
  out += '}';
  return out;
}

CommandOutcome list_ollama_models_command(SharedAppState& shared) {
  std::string url;
  std::uint64_t timeout_ms = 0;
  {
    auto state = lock_app_state(shared);
    url = state->settings.ollama.url;
    timeout_ms = state->settings.ollama.timeout_ms;
  }
  auto client = new_ollama_client(url, timeout_ms);
  if (!client.ok()) return fail(core_error_text(client.error()));
  auto models = list_models(client.value());
  if (!models.ok()) return fail(core_error_text(models.error()));
  std::string out = "[";
  for (std::size_t i = 0; i < models.value().size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"name\":";
    append_json_string(models.value()[i].name, out);
    // The size is written through to_string, so it comes out as an unquoted JSON number.
    out += ",\"size\":" + std::to_string(models.value()[i].size) + '}';
  }
  out += ']';
  return out;
}

}  // namespace tavel
