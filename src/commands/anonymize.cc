#include "commands/anonymize.h"

#include <cmath>

#include "commands/json_out.h"
#include "commands/report.h"
#include "settings/float_text.h"

namespace tavel {
namespace {

void append_confidence(float confidence, std::string& out) {
  if (!std::isfinite(confidence)) {
    out += "null";
    return;
  }
  out += json_float_text(confidence);
}

void append_entity(const Entity& entity, std::string& out) {
  out += "{\"id\":";
  append_json_string(entity.id, out);
  out += ",\"type\":";
  write_entity_type(entity.type, out);
  out += ",\"source_start\":" + std::to_string(entity.source_start);
  out += ",\"source_end\":" + std::to_string(entity.source_end);
  out += ",\"start\":" + std::to_string(entity.start);
  out += ",\"end\":" + std::to_string(entity.end);
  out += ",\"substitute\":";
  append_json_string(entity.substitute, out);
  out += ",\"detector\":";
  append_json_string(entity.detector, out);
  out += ",\"confidence\":";
  append_confidence(entity.confidence, out);
  out += '}';
}

}  // namespace

std::string anonymize_response_json(const AnonymizeResult& result, const std::string& report) {
  std::string out = "{\"status\":";
  append_json_string(run_status_name(result.status), out);
  out += ",\"text\":";
  append_json_string(result.text, out);
  out += ",\"entities\":[";
  for (std::size_t i = 0; i < result.entities.size(); ++i) {
    if (i > 0) out += ',';
    append_entity(result.entities[i], out);
  }
  out += "],";
  write_alerts_field(result.alerts, out);
  if (result.error) {
    out += ",\"error\":{\"code\":";
    append_json_string(result.error->code, out);
    out += ",\"message\":";
    append_json_string(result.error->message, out);
    out += '}';
  }
  out += ",\"stats\":{\"duration_ms\":" + std::to_string(result.stats.duration_ms);
  out += ",\"chunks\":" + std::to_string(result.stats.chunks);
  out += ",\"chunks_failed\":" + std::to_string(result.stats.chunks_failed);
  out += ",\"detectors\":[";
  for (std::size_t i = 0; i < result.stats.detectors.size(); ++i) {
    if (i > 0) out += ',';
    append_json_string(result.stats.detectors[i], out);
  }
  out += "]},\"report\":";
  append_json_string(report, out);
  out += '}';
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
