// Helpers shared by the settings tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tavel/config.h"

namespace tavel::testing {

inline std::string read_test_file(const std::string& relative) {
  const char* root = std::getenv("TAVEL_TEST_DATA");
  std::ifstream in(std::string(root ? root : "tests/data") + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A record far from the defaults in every field, still valid. Fields are set one by one, so a
// field added to a record keeps its default here until it is given a line.
inline TavelConfig varied_config() {
  TavelConfig config;
  config.mode = DetectionMode::kOllamaAndGliner;
  config.deterministic.patterns = false;
  config.deterministic.secrets = true;
  config.deterministic.structured = false;
  config.deterministic.entropy = true;
  config.deterministic.dictionary = false;
  config.entropy.threshold = 5.25;
  config.entropy.min_length = 32;
  config.substitutes.base_domain = "corp.exemple";
  config.allowlist.exact = {"only.example"};
  config.allowlist.domain_suffixes = {};
  config.allowlist.domains = {"a.example", "a.example", "b.example"};
  config.allowlist.allow_documentation_ranges = false;
  config.dictionary = {
      {"Projet Hermès", KindTag::kProject, {"hermes", "HRM"}},
      {"C:\\Users\\zoé", EntityKind::secret("AWS"), {}},
      {"it's \"quoted\"\nand\ttabbed\x01", KindTag::kOrganization, {"x"}},
  };
  config.ollama.url = "http://localhost:11434/";
  config.ollama.model = "llama3:8b";
  config.ollama.timeout_ms = 1;
  config.ollama.max_retries = 4294967295u;
  config.gliner.model_dir = "/opt/modèles\\gliner";
  config.gliner.threshold = 0.3f;
  config.gliner.timeout_ms = 0;
  config.gliner.labels = {"single"};
  config.chunks.max_chars = 9000;
  config.chunks.overlap_chars = 0;
  config.clipboard_clear_seconds = 0;
  config.global_shortcut = "";
  return config;
}

}  // namespace tavel::testing
