// The JSON writers the command results share. Results are compact JSON; strings use standard
// escaping (quote, backslash and control characters escaped, everything else as UTF-8).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/types.h"

namespace tavel {

void append_json_string(std::string_view text, std::string& out);
// The number of bytes append_json_string appends for `text`, quotes included.
std::size_t json_string_length(std::string_view text);
// "alerts":[{"code":…,"message":…},…]
void write_alerts_field(const std::vector<Alert>& alerts, std::string& out);

}  // namespace tavel
