// The choice of contextual detector for the settings' mode, with the fallback alerts that tell
// the user why a requested detector is not used.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/config.h"
#include "tavel/pipeline.h"

namespace tavel {

inline constexpr std::string_view DEFAULT_OLLAMA_MODEL = "qwen2.5:14b";

struct BackendSelection {
  std::vector<Alert> alerts;  // all DETECTOR_FALLBACK, in the order raised
  std::unique_ptr<ContextDetector> detector;
  DetectionMode mode = DetectionMode::kDeterministic;  // the mode really in effect
};

// "Deterministic", "Ollama", "Gliner", "OllamaAndGliner".
std::string_view detection_mode_display_name(DetectionMode mode);

// The eleven settings values that shape a selection, joined by "|"; a cached selection is reused
// while it stays byte-equal.
std::string selection_fingerprint(const TavelConfig& settings);

struct AppState;

// Reuses the cached selection while the fingerprint of `state.settings` is unchanged; otherwise
// builds a new one (probing the model server in the Ollama modes, falling back with
// DETECTOR_FALLBACK alerts) and stores it: without alerts in `cached_selection`, with alerts in
// `fallback_selection`. Afterwards exactly one slot is filled. The caller holds the state's lock.
void ensure_backend_selection(AppState& state);

}  // namespace tavel
