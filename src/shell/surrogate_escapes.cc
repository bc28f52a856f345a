#include "shell/surrogate_escapes.h"

#include <optional>

namespace tavel::shell {
namespace {

constexpr std::string_view kReplacement = "\\ufffd";
constexpr std::size_t kEscapeLength = 6;  // \uXXXX

// The UTF-16 code unit of the \u escape at `at`, or nothing when none stands there.
std::optional<char16_t> unicode_escape_at(std::string_view json, std::size_t at) {
  if (at > json.size() || json.size() - at < kEscapeLength || json[at] != '\\' ||
      json[at + 1] != 'u') {
    return std::nullopt;
  }
  char16_t unit = 0;
  for (std::size_t i = at + 2; i < at + kEscapeLength; ++i) {
    const char c = json[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    unit = static_cast<char16_t>(unit * 16 + digit);
  }
  return unit;
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string replace_unpaired_surrogate_escapes(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  std::size_t copied = 0;  // json[copied, at) is still to be copied
  for (std::size_t at = json.find('\\'); at != std::string_view::npos;) {
    std::size_t length = 2;  // every escape but \u is a backslash and one character
    bool unpaired = false;
    if (const auto unit = unicode_escape_at(json, at)) {
      length = kEscapeLength;
      if (is_high_surrogate(*unit)) {
        const auto next = unicode_escape_at(json, at + kEscapeLength);
        if (next && is_low_surrogate(*next)) {
          length += kEscapeLength;
        } else {
          unpaired = true;
        }
      } else {
        // A valid pair is stepped over whole, so a low surrogate reached here has no high half
        // before it.
        unpaired = is_low_surrogate(*unit);
      }
    }
    if (unpaired) {
      out.append(json.substr(copied, at - copied)).append(kReplacement);
      // Six characters are replaced by six, so the string's UTF-16 length is kept.
      copied = at + length;
    }
    // The next search starts after the whole escape or pair.
    at = json.find('\\', at + length);
  }
  out.append(json.substr(copied));
  return out;
}

}  // namespace tavel::shell
