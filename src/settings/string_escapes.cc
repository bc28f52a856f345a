// Most bytes of a text need no escape: the stretches between those that do are copied whole.
#include "settings/string_escapes.h"

#include <cstdio>

namespace tavel {
namespace {

bool needs_escape(unsigned char c, const EscapeRules& rules) {
  return c < 0x20 || c == '"' || c == '\\' || (c == 0x7F && rules.escape_delete);
}

// What stands for a byte that needs_escape; `buffer` holds a \u escape.
std::string_view escape_of(unsigned char c, const EscapeRules& rules, char (&buffer)[8]) {
  switch (c) {
    case '\\':
      return "\\\\";
    case '"':
      return "\\\"";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return rules.keep_line_feeds ? "\n" : "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      return {buffer, static_cast<std::size_t>(std::snprintf(
                          buffer, sizeof buffer, rules.unicode_format, static_cast<unsigned>(c)))};
  }
}

}  // namespace

void append_escaped(std::string_view text, const EscapeRules& rules, std::string& out) {
  std::size_t copied = 0;  // the text before this is in `out`
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needs_escape(c, rules)) continue;
    out.append(text, copied, i - copied);
    char buffer[8];
    out += escape_of(c, rules, buffer);
    copied = i + 1;
  }
  out.append(text, copied);
}

std::size_t escaped_length(std::string_view text, const EscapeRules& rules) {
  std::size_t length = text.size();
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!needs_escape(c, rules)) continue;
    char buffer[8];
    length += escape_of(c, rules, buffer).size() - 1;
  }
  return length;
}

}  // namespace tavel
