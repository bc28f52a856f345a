/*
 * Writes JSON string literals and the alerts array into a caller's buffer, the escaping done by
 * append_escaped with the JSON table.
 */
#include "commands/json_out.h"

#include "settings/string_escapes.h"

namespace tavel {

void append_json_string(std::string_view text, std::string& out) {
  out += '"';
  append_escaped(text, kJsonEscapes, out);
  out += '"';
}

std::size_t json_string_length(std::string_view text) {
  // The two added bytes are the surrounding quotes.
  return escaped_length(text, kJsonEscapes) + 2;
}

void write_alerts_field(const std::vector<Alert>& alerts, std::string& out) {
  out += "\"alerts\":[";
  for (std::size_t i = 0; i < alerts.size(); ++i) {
    // A comma before every object but the first, so no trailing comma.
    if (i > 0) out += ',';
    out += "{\"code\":";
    append_json_string(alert_code_name(alerts[i].code), out);
    out += ",\"message\":";
    append_json_string(alerts[i].message, out);
    out += '}';
  }
  out += ']';
}

}  // namespace tavel
