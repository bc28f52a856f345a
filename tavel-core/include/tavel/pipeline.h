// The engine's one entry point for a run, anonymize_text, with its request and result records and
// the interface of the optional contextual detector.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/types.h"

namespace tavel {

struct Session;

struct ManualEntity {
  std::string value;
  EntityKind type;
};

struct AnonymizeRequest {
  std::string text;
  std::vector<std::string> exclusions;
  std::vector<ManualEntity> manual_entities;
};

// One substitution of a run. Positions are UTF-16 code units (what the page indexes).
//
// `detector` views the winning candidate's label rather than copying it: every label is a static
// name, a label of the loaded rule set or the contextual detector's, and all of them last until the
// process ends (see Candidate), so the view outlives the result. A dense paste yields an entity
// every 20 bytes, and most labels are too long for a string's own buffer.
struct Entity {
  std::string id;  // "e1", "e2", … counted from 1 in each run
  EntityKind type;
  std::uint32_t source_start = 0;
  std::uint32_t source_end = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::string substitute;
  std::string_view detector;
  float confidence = 0.0f;
};

struct RunStats {
  std::uint64_t duration_ms = 0;
  std::uint32_t chunks = 0;
  std::uint32_t chunks_failed = 0;
  std::vector<std::string> detectors;
};

struct RunError {
  std::string code;
  std::string message;
};

struct AnonymizeResult {
  std::string text;
  std::vector<Entity> entities;
  std::vector<Alert> alerts;
  RunStats stats;
  std::optional<RunError> error;
  RunStatus status = RunStatus::kComplete;
};

// A contextual detector the engine calls without knowing its kind. Its owner releases it; the
// engine only borrows it for one run.
class ContextDetector {
 public:
  virtual ~ContextDetector() = default;
  // The detector's name, also the label of its candidates ("ollama:{model}").
  virtual std::string name() const = 0;
  // Candidate offsets are byte offsets into `text`; their labels must view text that lives until
  // the process ends, since the run's entities view them too. Failures come back as alerts and a
  // status.
  virtual DetectorOutput detect(std::string_view text) = 0;
};

// Runs the whole pipeline over the request with the session's configuration. Never fails: a
// configuration that fails validation gives a result with status `failed` and its error.
AnonymizeResult anonymize_text(Session& session, const AnonymizeRequest& request,
                               ContextDetector* context_detector);

}  // namespace tavel
