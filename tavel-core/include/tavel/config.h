// The one configuration record of the system, its defaults and its validation. The file and JSON
// forms live with the settings code; the record itself is a plain value with deep copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "tavel/types.h"

namespace tavel {

enum class DetectionMode : std::uint8_t { kDeterministic, kOllama, kGliner, kOllamaAndGliner };

struct DeterministicToggles {
  bool patterns = true;
  bool secrets = true;
  bool structured = true;
  bool entropy = true;
  bool dictionary = true;

  friend bool operator==(const DeterministicToggles&, const DeterministicToggles&) = default;
};

struct EntropySettings {
  double threshold = 4.0;       // bits per character
  std::size_t min_length = 20;  // characters

  friend bool operator==(const EntropySettings&, const EntropySettings&) = default;
};

struct SubstituteConfig {
  std::string base_domain = "example";

  friend bool operator==(const SubstituteConfig&, const SubstituteConfig&) = default;
};

struct Allowlist {
  std::unordered_set<std::string> exact;  // iteration order unspecified
  std::vector<std::string> domain_suffixes;
  std::vector<std::string> domains;
  bool allow_documentation_ranges = true;

  friend bool operator==(const Allowlist&, const Allowlist&) = default;
};

struct DictionaryTerm {
  std::string value;
  EntityKind entity_type = KindTag::kProject;
  std::vector<std::string> aliases;

  friend bool operator==(const DictionaryTerm&, const DictionaryTerm&) = default;
};

struct OllamaConfig {
  std::string url = "http://127.0.0.1:11434";
  std::string model;  // empty or blank: the built-in default model
  std::uint64_t timeout_ms = 30000;
  std::uint32_t max_retries = 2;

  friend bool operator==(const OllamaConfig&, const OllamaConfig&) = default;
};

std::vector<std::string> default_gliner_labels();

struct GlinerConfig {
  std::string model_dir;
  float threshold = 0.5f;
  std::uint64_t timeout_ms = 10000;
  std::vector<std::string> labels = default_gliner_labels();

  friend bool operator==(const GlinerConfig&, const GlinerConfig&) = default;
};

struct ChunkConfig {
  std::size_t max_chars = 6000;
  std::size_t overlap_chars = 200;

  friend bool operator==(const ChunkConfig&, const ChunkConfig&) = default;
};

std::string default_global_shortcut();  // "CmdOrCtrl+Shift+S"

Allowlist default_allowlist();

// Fields in declaration order, which is also the order of the keys in every written form.
// A default-constructed record holds the documented defaults (== default_config()).
struct TavelConfig {
  DetectionMode mode = DetectionMode::kDeterministic;
  DeterministicToggles deterministic;
  EntropySettings entropy;
  SubstituteConfig substitutes;
  Allowlist allowlist = default_allowlist();
  std::vector<DictionaryTerm> dictionary;
  OllamaConfig ollama;
  GlinerConfig gliner;
  ChunkConfig chunks;
  std::uint64_t clipboard_clear_seconds = 60;
  std::string global_shortcut = default_global_shortcut();

  friend bool operator==(const TavelConfig&, const TavelConfig&) = default;
};

// "deterministic", "ollama", "gliner", "ollama_and_gliner".
std::string_view detection_mode_name(DetectionMode mode);

std::vector<std::string> default_exact_allowlist();  // the 18 well-known values
TavelConfig default_config();

// The seven checks in order; the first failure is returned (InvalidConfig, or the loopback
// policy's error unchanged). Never changes the record.
Result<Unit, CoreError> validate_config(const TavelConfig& config);

}  // namespace tavel
