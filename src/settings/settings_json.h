// The settings record as the JSON object the page's settings sheet reads and edits.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tavel/config.h"
#include "tavel/result.h"

namespace tavel {

// Appends the record as compact JSON: members in field order (mode, deterministic, entropy,
// substitutes, allowlist, dictionary, ollama, gliner, chunks, clipboard_clear_seconds,
// global_shortcut), every member written; `exact` in the set's own order. Floats are the shortest
// text reading back to the same value of their width (`gliner.threshold` as a 32-bit value, so
// 0.3 stays 0.3), ".0" when integral, an exponent below 0.00001 (1e-6).
void settings_to_json(const TavelConfig& config, std::string& sink);

// Reads a JSON value into a new record by the TOML reader's rules (absent members take their
// defaults, inside a present `allowlist` absent lists are empty, unknown members are skipped),
// members in ascending key order, so the error is that of the first wrong member in that order.
// Integer members take only JSON integers in their type's range (0 to 18446744073709551615 for the
// 64-bit and size members); float members take any number; null is a value of the wrong type
// wherever it stands. A record, a term or the root may also be an array of the values in field
// order. Fails with the bare message, no position: "invalid type: null, expected a string",
// "invalid value: integer `-1`, expected u64", "missing field `value`"…
Result<TavelConfig, std::string> settings_from_json(const nlohmann::json& value);

// How the messages name a JSON value: null, boolean `true`, integer `-1`, floating point `2.5`,
// string "…", sequence, map.
std::string describe_json(const nlohmann::json& value);

// The readers of each member, with the same rules.
Result<DetectionMode, std::string> detection_mode_from_json(const nlohmann::json& value);
Result<DeterministicToggles, std::string> deterministic_toggles_from_json(
    const nlohmann::json& value);
Result<EntropySettings, std::string> entropy_settings_from_json(const nlohmann::json& value);
Result<SubstituteConfig, std::string> substitute_config_from_json(const nlohmann::json& value);
Result<Allowlist, std::string> allowlist_from_json(const nlohmann::json& value);
Result<std::vector<DictionaryTerm>, std::string> dictionary_terms_from_json(
    const nlohmann::json& value);
Result<OllamaConfig, std::string> ollama_config_from_json(const nlohmann::json& value);
Result<GlinerConfig, std::string> gliner_config_from_json(const nlohmann::json& value);
Result<ChunkConfig, std::string> chunk_config_from_json(const nlohmann::json& value);

// A string naming an entity kind (parse_entity_kind: trimmed, any ASCII case, "ORG",
// "SECRET_x"). Fails with "type d'entité inconnu : {}" holding the string as received, or
// "invalid type: {}, expected a string".
Result<EntityKind, std::string> entity_kind_from_json(const nlohmann::json& value);

}  // namespace tavel
