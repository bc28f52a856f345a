/*
 * Reads, saves, imports and exports the settings over the shared application state. Save and
 * import both validate first, then go through apply_and_write, which holds the lock across the
 * session update, the file write and the in-memory replacement. Reading hands over the start-up
 * load warning and clears it, so only the first get_settings call sees it.
 */
#include "commands/settings_commands.h"

#include "commands/json_out.h"
#include "settings/lossy_utf8.h"
#include "settings/settings_file.h"
#include "settings/settings_json.h"
#include "settings/settings_toml_reader.h"
#include "settings/settings_toml_writer.h"

namespace tavel {
namespace {

// Apply to the session, write the file, then replace `settings`: the order decides what a
// failure leaves behind. The caller validated `config` already.
Result<Unit, std::string> apply_and_write(SharedAppState& shared, const TavelConfig& config) {
  auto state = lock_app_state(shared);
  // The session goes first: if it refuses the configuration, neither the file nor settings
  // changes.
  auto applied = set_config(state->session, clone_settings(config));
  if (!applied.ok()) return fail(core_error_text(applied.error()));
  auto written = write_settings_file(state->settings_path, config);
  if (!written.ok()) return fail(std::move(written.error()));
  // Replaced only after the write succeeded, so settings never holds a configuration the file
  // failed to take.
  state->settings = config;
  return Unit{};
}

}  // namespace

CommandOutcome get_settings_command(SharedAppState& shared) {
  std::string out = "{\"config\":";
  auto state = lock_app_state(shared);
  settings_to_json(state->settings, out);
  out += ",\"path\":";
  // The path's native bytes pass through lossy_utf8 before escaping, since a file path's bytes
  // need not be valid UTF-8.
  append_json_string(lossy_utf8(state->settings_path.native()), out);
  out += ",\"warning\":";
  if (state->load_warning) {
    append_json_string(*state->load_warning, out);
    state->load_warning.reset();
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

CommandOutcome save_settings_command(SharedAppState& shared, TavelConfig config) {
  if (auto valid = validate_config(config); !valid.ok())
    return fail(core_error_text(valid.error()));
  auto saved = apply_and_write(shared, config);
  if (!saved.ok()) return fail(std::move(saved.error()));
  return std::string("null");
}

CommandOutcome import_settings_command(SharedAppState& shared, std::string_view toml_source) {
  auto config = settings_from_toml(toml_source);
  if (!config.ok()) return fail("TOML invalide : " + config.error());
  if (auto valid = validate_config(config.value()); !valid.ok()) {
    return fail("réglages refusés : " + core_error_text(valid.error()));
  }
  auto saved = apply_and_write(shared, config.value());
  if (!saved.ok()) return fail(std::move(saved.error()));
  std::string out;
  settings_to_json(config.value(), out);
  return out;
}

CommandOutcome export_settings_command(SharedAppState& shared) {
  // The lambda limits the lock to building the text; the escaping runs after it is released.
  auto text = [&] {
    auto state = lock_app_state(shared);
    return export_settings_text(state->settings);
  }();
  if (!text.ok()) return fail(std::move(text.error()));
  std::string out;
  append_json_string(text.value(), out);
  return out;
}

}  // namespace tavel
