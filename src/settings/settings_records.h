// The record readers shared by the TOML and JSON forms. Each reads one value into its record or
// fails with the node's error text; the record is assigned only on success. None of them judges a
// value: validate_config does.
//
// Every record is a table of its fields or an array of the fields' values in field order. A
// present record starts from its absent-field values: the field defaults, except that the three
// lists of an allow-list start empty.
#pragma once

#include <vector>

#include "settings/settings_node.h"
#include "tavel/config.h"

namespace tavel {

ReadStatus read_settings(const SettingsNode& node, TavelConfig& out);
ReadStatus read_detection_mode(const SettingsNode& node, DetectionMode& out);
ReadStatus read_deterministic_toggles(const SettingsNode& node, DeterministicToggles& out);
ReadStatus read_entropy_settings(const SettingsNode& node, EntropySettings& out);
ReadStatus read_substitute_config(const SettingsNode& node, SubstituteConfig& out);
ReadStatus read_allowlist(const SettingsNode& node, Allowlist& out);
ReadStatus read_dictionary_terms(const SettingsNode& node, std::vector<DictionaryTerm>& out);
ReadStatus read_ollama_config(const SettingsNode& node, OllamaConfig& out);
ReadStatus read_gliner_config(const SettingsNode& node, GlinerConfig& out);
ReadStatus read_chunk_config(const SettingsNode& node, ChunkConfig& out);
// A string naming a kind, converted by parse_entity_kind.
ReadStatus read_entity_kind(const SettingsNode& node, EntityKind& out);

}  // namespace tavel
