// The settings TOML text: what the settings file holds after its header, and what export hands
// to the page.
#pragma once

#include <string>
#include <string_view>

#include "tavel/config.h"
#include "tavel/result.h"

namespace tavel {

// Opens the settings file and every exported text; the TOML text starts on its line 8.
inline constexpr std::string_view SETTINGS_FILE_HEADER =
    "# Réglages de Tessavel.\n"
    "#\n"
    "# Ce fichier ne contient que des préférences. Aucun texte analysé, aucune\n"
    "# valeur détectée et aucun mapping n'y est écrit, ni ici ni ailleurs.\n"
    "#\n"
    "# Documentation des champs : docs/ARCHITECTURE.md du dépôt.\n"
    "\n";

// The record as TOML, every key written, in this fixed layout:
//   - root lines: `mode`, `dictionary = []` while the dictionary is empty,
//     `clipboard_clear_seconds`, `global_shortcut`;
//   - then one table per record in field order, a `[[dictionary]]` table per term between
//     `allowlist` and `ollama`; exactly one empty line before each header, none elsewhere;
//   - arrays: `[]`, `["one"]`, or one element per line, indented by four spaces, each followed by
//     a comma, "]" alone on the last line; `exact` in the set's own order;
//   - floats in plain decimal, shortest round-trip, ".0" when integral; `gliner.threshold` widened
//     to 64 bits first (0.3 becomes 0.30000001192092896);
//   - a string with a backslash as a literal string when it can be one, otherwise a basic string
//     (multi-line forms for texts holding a line feed).
// Fails with "out-of-range value for u64 type" when an unsigned field exceeds
// 9223372036854775807, the largest TOML integer.
Result<std::string, std::string> settings_to_toml(const TavelConfig& config);

// SETTINGS_FILE_HEADER followed by the TOML text, or "sérialisation des réglages impossible : {}"
// with the serialisation error.
Result<std::string, std::string> export_settings_text(const TavelConfig& config);

}  // namespace tavel
