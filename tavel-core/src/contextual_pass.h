// The contextual detector's part of a run. The detector never sees the values the deterministic
// detectors and the user already marked: it reads a provisional text in which they are
// substituted (through the session's own mapping, so the final rendering gives them the same
// substitutes), and its proposals are mapped back to the input through the rendering's segments.
// A proposal that touches a substitute, or that does not fit the provisional text, is dropped and
// counted in one MODEL_UNKNOWN_VALUE alert.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tavel/pipeline.h"
#include "tavel/session.h"
#include "tavel/types.h"

namespace tavel {

struct ContextualPass {
  std::string detector_name;
  // Kept proposals in the detector's order, their spans in input offsets.
  std::vector<Candidate> proposals;
  // The detector's own alerts, then the one for dropped proposals, if any.
  std::vector<Alert> alerts;
  // Some or all of the detector's work failed.
  bool partial = false;
};

// `candidates` are the run's candidates so far (unsorted, possibly overlapping); they are not
// changed. Adds to the mapping what rendering them adds.
ContextualPass run_contextual_detector(SessionMapping& mapping, std::string_view input,
                                       const std::vector<Candidate>& candidates,
                                       ContextDetector& detector);

}  // namespace tavel
