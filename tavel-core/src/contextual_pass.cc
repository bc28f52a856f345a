// Mapping a proposal back: segments tile the provisional text in order, so the segment holding an
// output position is found by binary search on the segments' output ends. A kept proposal lies in
// copied text only, where input and provisional bytes coincide stretch by stretch.
#include "contextual_pass.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "overlaps.h"
#include "render.h"

namespace tavel {
namespace {

using Segments = std::span<const RenderSegment>;

// The first segment whose output end lies above `position`; segments.end() when none does.
Segments::iterator segment_holding(Segments segments, std::uint64_t position) {
  return std::upper_bound(
      segments.begin(), segments.end(), position,
      [](std::uint64_t p, const RenderSegment& segment) { return p < segment.out_end; });
}

std::uint64_t to_input(const RenderSegment& segment, std::uint64_t position) {
  return position - segment.out_start + segment.src_start;
}

// The proposal's span in input offsets, or nothing when it must be dropped.
std::optional<Candidate> map_to_input(Candidate proposal, Segments segments,
                                      std::uint64_t provisional_size) {
  if (proposal.end <= proposal.start || proposal.end > provisional_size) return std::nullopt;
  const auto first = segment_holding(segments, proposal.start);
  for (auto it = first; it != segments.end() && it->out_start < proposal.end; ++it) {
    if (it->is_substitute) return std::nullopt;
  }
  const auto last = segment_holding(segments, proposal.end - 1);
  const std::uint64_t start = to_input(*first, proposal.start);
  const std::uint64_t end = to_input(*last, proposal.end);
  if (start >= end) return std::nullopt;
  proposal.start = start;
  proposal.end = end;
  return proposal;
}

Alert dropped_proposals_alert(std::size_t count, std::string_view detector_name) {
  std::string message = std::to_string(count);
  message += " entité(s) proposée(s) par ";
  message += detector_name;
  message += " portaient sur un substitut et ont été ignorées.";
  return {std::move(message), AlertCode::kModelUnknownValue};
}

}  // namespace

ContextualPass run_contextual_detector(SessionMapping& mapping, std::string_view input,
                                       const std::vector<Candidate>& candidates,
                                       ContextDetector& detector) {
  const std::vector<Candidate> accepted = resolve_overlaps(candidates);
  const RenderedText provisional = render_substitutes(mapping, input, accepted);

  DetectorOutput output = detector.detect(provisional.text);
  ContextualPass pass;
  pass.detector_name = detector.name();
  pass.alerts = std::move(output.alerts);
  pass.partial = output.status != RunStatus::kComplete;

  std::size_t dropped = 0;
  for (Candidate& proposal : output.candidates) {
    auto mapped = map_to_input(std::move(proposal), provisional.segments, provisional.text.size());
    if (mapped) {
      pass.proposals.push_back(std::move(*mapped));
    } else {
      ++dropped;
    }
  }
  if (dropped > 0) pass.alerts.push_back(dropped_proposals_alert(dropped, pass.detector_name));
  return pass;
}

}  // namespace tavel
