#include "settings/string_escapes.h"

#include <cstdio>

namespace tavel {

void append_escaped(std::string_view text, const EscapeRules& rules, std::string& out) {
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += rules.keep_line_feeds ? "\n" : "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || (c == 0x7F && rules.escape_delete)) {
          char escape[8];
          std::snprintf(escape, sizeof escape, rules.unicode_format, static_cast<unsigned>(c));
          out += escape;
        } else {
          out += ch;
        }
    }
  }
}

}  // namespace tavel
