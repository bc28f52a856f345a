// The settings sheet's four commands: read, save, import and export the configuration.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "commands/command_context.h"
#include "tavel/config.h"

namespace tavel {

// {"config":…,"path":…,"warning":…|null}; the start-up warning is handed over once.
CommandOutcome get_settings_command(SharedAppState& shared);

// `config` already read from its JSON form. Validates, applies to the session, writes the file,
// then replaces `settings`. A failed write leaves the session on the new configuration and
// `settings` and the file on the old one.
CommandOutcome save_settings_command(SharedAppState& shared, TavelConfig config);

// Reads TOML ("TOML invalide : {}"), validates ("réglages refusés : {}"), then as save; answers
// the imported settings in their JSON form.
CommandOutcome import_settings_command(SharedAppState& shared, std::string_view toml_source);

// The settings file text (header and TOML) as a JSON string.
CommandOutcome export_settings_command(SharedAppState& shared);

}  // namespace tavel
