// Joins texts with a separator; used by the report and the selection fingerprint.
#pragma once

#include <string>
#include <string_view>

namespace tavel {

template <typename Range>
std::string join(const Range& items, std::string_view separator) {
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += separator;
    out += item;
    first = false;
  }
  return out;
}

}  // namespace tavel
