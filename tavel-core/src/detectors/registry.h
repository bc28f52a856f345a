// The deterministic detectors as the pipeline runs them, listed once in run order. Adding a
// detector means adding it to that list.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "tavel/config.h"
#include "tavel/types.h"

namespace tavel {

struct DeterministicDetector {
  // The name the run statistics list.
  std::string_view (*name)();
  // Whether a run with this configuration uses the detector.
  bool (*enabled)(const TavelConfig& config);
  // The detector's work over `text`, with the settings it reads from the configuration: appends
  // its candidates to `out` (a deterministic detector raises no alert and always completes).
  void (*detect)(const TavelConfig& config, std::string_view text, std::vector<Candidate>& out);
};

// Dictionary (only with at least one term), patterns, secrets, structured, entropy.
std::span<const DeterministicDetector> deterministic_detectors();

}  // namespace tavel
