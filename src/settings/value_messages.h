// The texts that the settings readers (TOML and JSON) use to describe a refused value, and the
// short names of the record's numeric types, which the TOML writer's range error shares.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tavel/config.h"

namespace tavel {

// The detection modes in the order of their names in every message and form.
inline constexpr DetectionMode kDetectionModes[] = {DetectionMode::kDeterministic,
                                                    DetectionMode::kOllama, DetectionMode::kGliner,
                                                    DetectionMode::kOllamaAndGliner};

// Short names of the numeric field types, the same in every settings message.
inline constexpr std::string_view kU64Name = "u64";
inline constexpr std::string_view kUsizeName = "usize";
inline constexpr std::string_view kU32Name = "u32";
inline constexpr std::string_view kF64Name = "f64";
inline constexpr std::string_view kF32Name = "f32";

// How a message names the value it refuses.
std::string describe_string(std::string_view text);      // string "…", escaped
std::string describe_integer(std::string_view decimal);  // integer `…`
std::string describe_float(std::string_view text);       // floating point `…`
std::string describe_boolean(bool value);                // boolean `true`

// "invalid type: {unexpected}, expected {expected}".
std::string invalid_type_message(std::string_view unexpected, std::string_view expected);
// "invalid value: {unexpected}, expected {expected}".
std::string invalid_value_message(std::string_view unexpected, std::string_view expected);
// "invalid length {length}, expected {expected}".
std::string invalid_length_message(std::size_t length, std::string_view expected);
// "unknown variant `{name}`, expected one of `deterministic`, … `ollama_and_gliner`".
std::string unknown_mode_message(std::string_view name);
// "missing field `{field}`".
std::string missing_field_message(std::string_view field);
// "type d'entité inconnu : {text}".
std::string unknown_entity_type_message(std::string_view text);

}  // namespace tavel
