// The answer is written twice over the same steps: once measuring it, then into a string reserved
// at that length. On a large paste the answer is about three times the text, and a string grown
// by doubling would copy it at every step and hold up to twice its length at the last one.
#include "commands/anonymize.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "commands/json_out.h"
#include "commands/report.h"
#include "settings/float_text.h"

namespace tavel {
namespace {

// Appends the answer's pieces.
class AnswerText {
 public:
  explicit AnswerText(std::string& out) : out_(out) {}
  void raw(std::string_view text) { out_ += text; }
  void string(std::string_view text) { append_json_string(text, out_); }
  void number(std::uint64_t value) {
    char digits[20];
    const char* end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
  }

 private:
  std::string& out_;
};

// Counts the bytes AnswerText appends for the same pieces.
class AnswerLength {
 public:
  void raw(std::string_view text) { bytes_ += text.size(); }
  void string(std::string_view text) { bytes_ += json_string_length(text); }
  void number(std::uint64_t value) {
    do {
      ++bytes_;
      value /= 10;
    } while (value != 0);
  }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t bytes_ = 0;
};

// The texts of an entity's kind and confidence, made without allocating for each entity: a run's
// entities share a few kinds and confidences.
class EntityTexts {
 public:
  std::string_view label(const EntityKind& kind) {
    label_.clear();
    write_entity_kind_label(kind, label_);
    return label_;
  }
  // The shortest decimal that reads back as the same 32-bit value; null when not finite.
  std::string_view confidence(float value) {
    const auto [known, added] = confidences_.try_emplace(std::bit_cast<std::uint32_t>(value));
    if (added) known->second = std::isfinite(value) ? json_float_text(value) : "null";
    return known->second;
  }

 private:
  std::string label_;
  std::unordered_map<std::uint32_t, std::string> confidences_;
};

template <typename Sink>
void write_entity(const Entity& entity, EntityTexts& texts, Sink& sink) {
  sink.raw("{\"id\":");
  sink.string(entity.id);
  sink.raw(",\"type\":");
  sink.string(texts.label(entity.type));
  const std::pair<std::string_view, std::uint32_t> positions[] = {
      {",\"source_start\":", entity.source_start},
      {",\"source_end\":", entity.source_end},
      {",\"start\":", entity.start},
      {",\"end\":", entity.end}};
  for (const auto& [key, position] : positions) {
    sink.raw(key);
    sink.number(position);
  }
  sink.raw(",\"substitute\":");
  sink.string(entity.substitute);
  sink.raw(",\"detector\":");
  sink.string(entity.detector);
  sink.raw(",\"confidence\":");
  sink.raw(texts.confidence(entity.confidence));
  sink.raw("}");
}

// `alerts` is the alerts member, written once for both passes.
template <typename Sink>
void write_answer(const AnonymizeResult& result, std::string_view alerts, std::string_view report,
                  EntityTexts& texts, Sink& sink) {
  sink.raw("{\"status\":");
  sink.string(run_status_name(result.status));
  sink.raw(",\"text\":");
  sink.string(result.text);
  sink.raw(",\"entities\":[");
  for (std::size_t i = 0; i < result.entities.size(); ++i) {
    if (i > 0) sink.raw(",");
    write_entity(result.entities[i], texts, sink);
  }
  sink.raw("],");
  sink.raw(alerts);
  if (result.error) {
    sink.raw(",\"error\":{\"code\":");
    sink.string(result.error->code);
    sink.raw(",\"message\":");
    sink.string(result.error->message);
    sink.raw("}");
  }
  sink.raw(",\"stats\":{\"duration_ms\":");
  sink.number(result.stats.duration_ms);
  sink.raw(",\"chunks\":");
  sink.number(result.stats.chunks);
  sink.raw(",\"chunks_failed\":");
  sink.number(result.stats.chunks_failed);
  sink.raw(",\"detectors\":[");
  for (std::size_t i = 0; i < result.stats.detectors.size(); ++i) {
    if (i > 0) sink.raw(",");
    sink.string(result.stats.detectors[i]);
  }
  sink.raw("]},\"report\":");
  sink.string(report);
  sink.raw("}");
}

}  // namespace

std::string anonymize_response_json(const AnonymizeResult& result, const std::string& report) {
  std::string alerts;
  write_alerts_field(result.alerts, alerts);
  EntityTexts texts;
  AnswerLength length;
  write_answer(result, alerts, report, texts, length);
  std::string out;
  out.reserve(length.bytes());
  AnswerText text(out);
  write_answer(result, alerts, report, texts, text);
  return out;
}

CommandOutcome anonymize_command(SharedAppState& shared, const AnonymizeRequest& request) {
  AnonymizeResult result;
  std::vector<Alert> selection_alerts;
  {
    auto state = lock_app_state(shared);
    ensure_backend_selection(*state);
    const BackendSelection& selection = state->current_selection();
    result = anonymize_text(state->session, request, selection.detector.get());
    selection_alerts = selection.alerts;
  }
  if (!selection_alerts.empty()) {
    selection_alerts.insert(selection_alerts.end(), std::make_move_iterator(result.alerts.begin()),
                            std::make_move_iterator(result.alerts.end()));
    result.alerts = std::move(selection_alerts);
    if (result.status == RunStatus::kComplete) result.status = RunStatus::kPartial;
  }
  const std::string report = render_report(result, manual_action_lines(request));
  return anonymize_response_json(result, report);
}

}  // namespace tavel
