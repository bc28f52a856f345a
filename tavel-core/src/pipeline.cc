// A run, in order: validate the session's configuration; build the run's allow-list; run the
// enabled deterministic detectors; resolve overlaps and drop what stays in clear; add the user's
// manual entities; let the contextual detector, if any, propose more on a provisional text;
// resolve and filter everything once more; render the substitutes through the session mapping;
// search the output again for values that survived; list the entities with UTF-16 positions and
// refill the reveal table (the verification reads neither, so its alerts are the same in either
// order). Alerts never stop a run; only an invalid configuration fails it.
#include "tavel/pipeline.h"

#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "contextual_pass.h"
#include "detectors/patterns/patterns.h"
#include "detectors/registry.h"
#include "detectors/secrets.h"
#include "overlaps.h"
#include "render.h"
#include "restorable_render.h"
#include "tavel/session.h"
#include "tavel/text.h"
#include "utf16_cursor.h"
#include "verification.h"

namespace tavel {
namespace {

using Clock = std::chrono::steady_clock;

AnonymizeResult failed_result(const CoreError& error) {
  AnonymizeResult result;
  result.status = RunStatus::kFailed;
  result.error = RunError{std::string(core_error_code(error)), core_error_text(error)};
  return result;
}

// The configuration's allow-list plus the session's and the request's exclusions, lower-cased.
Allowlist effective_allowlist(const Session& session, const AnonymizeRequest& request) {
  Allowlist allowlist = session.config.allowlist;
  for (const std::string& value : session.excluded_values) {
    allowlist.exact.insert(unicode_lower(value));
  }
  for (const std::string& value : request.exclusions) allowlist.exact.insert(unicode_lower(value));
  return allowlist;
}

// Moves `more` to the end of `list`; the first list is taken over whole rather than copied.
void append(std::vector<Candidate>& list, std::vector<Candidate>&& more) {
  if (list.empty()) {
    list = std::move(more);
  } else {
    list.insert(list.end(), std::make_move_iterator(more.begin()),
                std::make_move_iterator(more.end()));
  }
}

// Technical text carries a deterministic candidate every 55 to 60 bytes: a list reserved for one
// per this many bytes takes every detector's candidates where they stay, without regrowth copies.
constexpr std::size_t kBytesPerCandidate = 48;

void run_detector(std::vector<std::string>& names, std::vector<Candidate>& candidates,
                  std::string_view text, const DeterministicDetector& detector,
                  const TavelConfig& config) {
  names.emplace_back(detector.name());
  detector.detect(config, text, candidates);
}

// Every occurrence of each manual value, left to right without overlap, exact and
// case-sensitive, with no word-boundary test.
void add_manual_entities(const AnonymizeRequest& request, std::vector<Candidate>& candidates) {
  const std::string_view text = request.text;
  for (const ManualEntity& entity : request.manual_entities) {
    const std::string_view value = entity.value;
    if (value.empty()) continue;
    for (std::size_t at = text.find(value); at != std::string_view::npos;
         at = text.find(value, at + value.size())) {
      candidates.push_back({"manual", entity.type, at, at + value.size(), 1.0f});
    }
  }
}

constexpr std::size_t kEntityIdBytes = 24;
// How many entities ahead the reveal table loads where an id goes.
constexpr std::size_t kRevealLookahead = 8;

// "e" and the number.
std::string_view write_entity_id(std::size_t number, char (&buffer)[kEntityIdBytes]) {
  buffer[0] = 'e';
  return {buffer, std::to_chars(buffer + 1, std::end(buffer), number).ptr};
}

// Room for an entry per candidate: its id and at most the candidate's bytes.
void reserve_reveal_table(WipedTable& reveal_table, std::span<const Candidate> candidates) {
  const std::size_t count = candidates.size();
  std::size_t id_bytes = 2;  // "e" and a digit
  for (std::size_t ids = 10; ids <= count; ids *= 10) ++id_bytes;
  std::size_t text_bytes = count * id_bytes;
  for (const Candidate& candidate : candidates) text_bytes += candidate.end - candidate.start;
  reveal_table.reserve(count, text_bytes);
}

// Pairs the substitute segments with the final candidates, both in order, and records each
// entity's original in the reveal table. The entities take over the candidates' kinds and labels;
// the candidates die on return.
void list_entities(Session& session, std::string_view input, const RenderedText& rendered,
                   std::vector<Candidate> candidates, AnonymizeResult& result) {
  // Both walks go forward only: candidates and segments come in text order.
  Utf16Cursor input_units(input);
  Utf16Cursor output_units(rendered.text);
  const std::string_view output = rendered.text;
  std::size_t next = 0;
  result.entities.reserve(candidates.size());
  reserve_reveal_table(session.reveal_table, candidates);
  for (const RenderSegment& segment : rendered.segments) {
    if (!segment.is_substitute) continue;
    if (next == candidates.size()) break;
    const Candidate& candidate = candidates[next++];
    char id[kEntityIdBytes];
    const std::string_view id_text = write_entity_id(next, id);
    char later_id[kEntityIdBytes];
    session.reveal_table.prefetch({write_entity_id(next + kRevealLookahead, later_id)});
    const std::uint32_t source_start = input_units.position(candidate.start);
    const std::uint32_t source_end = input_units.position(candidate.end);
    const std::uint32_t start = output_units.position(segment.out_start);
    const std::uint32_t end = output_units.position(segment.out_end);
    // Built from its fields: a default-built entity would be written twice over.
    result.entities.push_back(
        Entity{std::string(id_text), candidate.kind, source_start, source_end, start, end,
               std::string(output.substr(segment.out_start, segment.out_end - segment.out_start)),
               candidate.detector, candidate.confidence});
    const std::string_view original =
        slice_on_char_boundaries(input, candidate.start, candidate.end).value_or("");
    session.reveal_table.try_emplace(id_text, original);
  }
}

// Whole milliseconds since `start`; 0 should the clock read earlier.
std::uint64_t milliseconds_since(Clock::time_point start) {
  const auto elapsed = Clock::now() - start;
  if (elapsed.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// The candidates to substitute: the deterministic detectors' after overlap resolution and the
// allow-list, the manual entities and the contextual detector's proposals, resolved and filtered
// once more. Fills the detector names, the contextual detector's alerts and the partial status,
// and keeps the pattern and secrets detectors' matches for the verification.
std::vector<Candidate> final_candidates(Session& session, const AnonymizeRequest& request,
                                        ContextDetector* context_detector,
                                        const Allowlist& allowlist, InputMatches& input_matches,
                                        AnonymizeResult& result) {
  const std::string_view input = request.text;
  std::vector<Candidate> candidates;
  candidates.reserve(input.size() / kBytesPerCandidate);
  for (const DeterministicDetector& detector : deterministic_detectors()) {
    if (detector.enabled(session.config)) {
      const std::size_t first = candidates.size();
      run_detector(result.stats.detectors, candidates, input, detector, session.config);
      if (detector.name == patterns_name) {
        input_matches.patterns = verified_pattern_matches(std::span(candidates).subspan(first));
      }
      if (detector.name == secrets_name) {
        input_matches.secrets = verified_secret_matches(std::span(candidates).subspan(first));
      }
    }
  }
  candidates = resolve_and_filter(std::move(candidates), input, allowlist);
  const std::size_t settled = candidates.size();
  add_manual_entities(request, candidates);

  if (context_detector != nullptr) {
    ContextualPass pass =
        run_contextual_detector(session.session_mapping, input, candidates, *context_detector);
    result.stats.detectors.push_back(std::move(pass.detector_name));
    result.alerts = std::move(pass.alerts);
    if (pass.partial) result.status = RunStatus::kPartial;
    append(candidates, std::move(pass.proposals));
  }
  // A resolved and filtered list is sorted by start, non-empty and without overlaps, and both
  // steps leave such a list as it is: only additions need the second round.
  if (candidates.size() != settled) {
    candidates = resolve_and_filter(std::move(candidates), input, allowlist);
  }
  // Room was made for the values the allow-list then kept in clear; the list lasts until the
  // entities are listed beside it.
  candidates.shrink_to_fit();
  return candidates;
}

}  // namespace

AnonymizeResult anonymize_text(Session& session, const AnonymizeRequest& request,
                               ContextDetector* context_detector) {
  const Clock::time_point started = Clock::now();
  if (auto valid = validate_config(session.config); !valid) return failed_result(valid.error());

  AnonymizeResult result;
  const Allowlist allowlist = effective_allowlist(session, request);
  InputMatches input_matches;
  std::vector<Candidate> candidates =
      final_candidates(session, request, context_detector, allowlist, input_matches, result);
  // Only the substitutes' segments: the verification and the entities read no other.
  RenderedText rendered = render_restorable(session.session_mapping, request.text, candidates,
                                            SegmentsKept::kSubstitutes);
  // Before the entities exist, so that the verification's memory comes and goes beside the
  // candidates, half an entity's size; the detectors' matches go with it.
  std::vector<Alert> survivors =
      verify_rendered(rendered, input_matches, session.session_mapping, allowlist);
  input_matches = {};
  clear_reveal_table(session);
  list_entities(session, request.text, rendered, std::move(candidates), result);
  result.text = std::move(rendered.text);
  if (!survivors.empty()) result.status = RunStatus::kPartial;
  result.alerts.insert(result.alerts.end(), std::make_move_iterator(survivors.begin()),
                       std::make_move_iterator(survivors.end()));

  result.stats.chunks = 1;
  result.stats.chunks_failed = 0;
  result.stats.duration_ms = milliseconds_since(started);
  return result;
}

}  // namespace tavel
