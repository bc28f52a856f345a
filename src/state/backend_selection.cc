#include "state/backend_selection.h"

#include <cstdio>

#include "join.h"

namespace tavel {

std::string_view detection_mode_display_name(DetectionMode mode) {
  switch (mode) {
    case DetectionMode::kDeterministic:
      return "Deterministic";
    case DetectionMode::kOllama:
      return "Ollama";
    case DetectionMode::kGliner:
      return "Gliner";
    case DetectionMode::kOllamaAndGliner:
      return "OllamaAndGliner";
  }
  return "Deterministic";
}

std::string selection_fingerprint(const TavelConfig& settings) {
  char threshold[64];
  std::snprintf(threshold, sizeof threshold, "%.3f",
                static_cast<double>(settings.gliner.threshold));
  const std::string parts[] = {
      std::string(detection_mode_display_name(settings.mode)),
      settings.ollama.url,
      settings.ollama.model,
      std::to_string(settings.ollama.timeout_ms),
      std::to_string(settings.ollama.max_retries),
      settings.gliner.model_dir,
      threshold,
      std::to_string(settings.gliner.timeout_ms),
      join(settings.gliner.labels, ","),
      std::to_string(settings.chunks.max_chars),
      std::to_string(settings.chunks.overlap_chars),
  };
  return join(parts, "|");
}

}  // namespace tavel
