/*
 * Supplies the default settings (model labels, shortcut, allowlist) and checks a configuration
 * before it is used. Validation tests its rules in a fixed order and returns the first one broken
 * as an error, so a config with several faults reports only the earliest. The Ollama URL is
 * checked only in modes that query Ollama, and the label list only in modes that query GLiNER,
 * while the GLiNER threshold is checked in every mode.
 */
#include "tavel/config.h"

#include <cmath>

#include "tavel/loopback.h"
#include "tavel/text.h"

namespace tavel {

std::vector<std::string> default_gliner_labels() {
  return {"person", "organization", "project name", "hostname", "password", "username"};
}

std::string default_global_shortcut() { return "CmdOrCtrl+Shift+S"; }

// Each enumerator has its case; the return after the switch names any other value, such as one
// cast from an integer, as deterministic.
std::string_view detection_mode_name(DetectionMode mode) {
  switch (mode) {
    case DetectionMode::kDeterministic:
      return "deterministic";
    case DetectionMode::kOllama:
      return "ollama";
    case DetectionMode::kGliner:
      return "gliner";
    case DetectionMode::kOllamaAndGliner:
      return "ollama_and_gliner";
  }
  return "deterministic";
}

std::vector<std::string> default_exact_allowlist() {
  return {
      "localhost",
      "127.0.0.1",
      "0.0.0.0",
      "255.255.255.255",
      "::",
      "::1",
      "example.com",
      "example.org",
      "example.net",
      "www.example.com",
      "ff:ff:ff:ff:ff:ff",
      "00:00:00:00:00:00",
      "00000000-0000-0000-0000-000000000000",
      "ffffffff-ffff-ffff-ffff-ffffffffffff",
      "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
      "6ba7b811-9dad-11d1-80b4-00c04fd430c8",
      "6ba7b812-9dad-11d1-80b4-00c04fd430c8",
      "6ba7b814-9dad-11d1-80b4-00c04fd430c8",
  };
}

Allowlist default_allowlist() {
  Allowlist allowlist;
  for (auto& value : default_exact_allowlist()) allowlist.exact.insert(std::move(value));
  // Public service hosts: cloud storage, application hosting, content delivery, cloud APIs and
  // team collaboration. Seeing them in a log says nothing about the user's own systems.
  for (const char* host : {
           "s3.amazonaws.com",
           "storage.googleapis.com",
           "blob.core.windows.net",
           "herokuapp.com",
           "azurewebsites.net",
           "cdn.jsdelivr.net",
           "cdnjs.cloudflare.com",
           "api.github.com",
           "management.azure.com",
           "slack.com",
           "teams.microsoft.com",
       }) {
    allowlist.exact.insert(host);
  }
  // Suffixes are written with their leading dot, while the domains below are bare names.
  allowlist.domain_suffixes = {".example",     ".test",        ".invalid",    ".localhost",
                               ".example.com", ".example.org", ".example.net"};
  allowlist.domains = {
      "github.com",    "gitlab.com", "stackoverflow.com", "npmjs.com",
      "pypi.org",      "crates.io",  "docker.io",         "quay.io",
      "apache.org",    "python.org", "nodejs.org",        "rust-lang.org",
      "kernel.org",    "w3.org",     "ietf.org",          "mozilla.org",
      "debian.org",    "ubuntu.com", "fedoraproject.org", "microsoft.com",
      "google.com",    "oracle.com", "redhat.com",        "openai.com",
      "anthropic.com", "mistral.ai",
  };
  allowlist.allow_documentation_ranges = true;
  return allowlist;
}

// The defaults are whatever TavelConfig's own member initialisers give.
TavelConfig default_config() { return TavelConfig{}; }

Result<Unit, CoreError> validate_config(const TavelConfig& config) {
  auto invalid = [](const char* message) { return fail(CoreError::invalid_config(message)); };
  const double entropy_threshold = config.entropy.threshold;
  // Written as a negated conjunction so that NaN fails too, since every comparison with NaN is
  // false; 8.0 passes, 8.01 fails.
  if (!(entropy_threshold >= 0.0 && entropy_threshold <= 8.0)) {
    return invalid("le seuil d'entropie doit être compris entre 0 et 8 bits par caractère");
  }
  if (config.entropy.min_length < 8) {
    return invalid("la longueur minimale d'un token à forte entropie doit être d'au moins 8");
  }
  // A base domain of white space only is refused just like an empty one.
  if (trim_unicode_white_space(config.substitutes.base_domain).empty()) {
    return invalid("le domaine substitut de base ne peut pas être vide");
  }
  // Equal values fail as well: max_chars 1000 with overlap_chars 1000 is rejected, 999 is
  // accepted.
  if (config.chunks.overlap_chars >= config.chunks.max_chars) {
    return invalid("le chevauchement doit être strictement inférieur à la taille de chunk");
  }
  const bool uses_ollama =
      config.mode == DetectionMode::kOllama || config.mode == DetectionMode::kOllamaAndGliner;
  if (uses_ollama) {
    // The loopback check's own error is returned unchanged, not wrapped as an invalid-config
    // message.
    auto loopback = check_loopback_url(config.ollama.url);
    if (!loopback.ok()) return fail(std::move(loopback.error()));
  }
  const float gliner_threshold = config.gliner.threshold;
  // The same negated form rejects a NaN threshold; 0 and 1 are both accepted.
  if (!(gliner_threshold >= 0.0f && gliner_threshold <= 1.0f)) {
    return invalid("le seuil de confiance GLiNER doit être compris entre 0 et 1");
  }
  const bool uses_gliner =
      config.mode == DetectionMode::kGliner || config.mode == DetectionMode::kOllamaAndGliner;
  if (uses_gliner && config.gliner.labels.empty()) {
    return invalid("au moins une étiquette est nécessaire pour interroger GLiNER");
  }
  // An empty Unit marks success once every rule has passed.
  return Unit{};
}

}  // namespace tavel
