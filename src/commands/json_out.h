// The JSON writers the command results share. Results are compact JSON; strings use standard
// escaping (quote, backslash and control characters escaped, everything else as UTF-8).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tavel/types.h"

namespace tavel {

void append_json_string(std::string_view text, std::string& out);
// "alerts":[{"code":…,"message":…},…]
void write_alerts_field(const std::vector<Alert>& alerts, std::string& out);
// The kind's label as a JSON string ("SECRET_{name}" for a secret).
void write_entity_type(const EntityKind& kind, std::string& out);

}  // namespace tavel
