// Backslash escapes of quoted strings, shared by the TOML and JSON writers and the messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavel {

// A backslash and a double quote are always escaped, and so are backspace, tab, line feed, form
// feed and carriage return (\b \t \n \f \r); other characters below U+0020 take a \u escape. The
// rules decide the rest.
struct EscapeRules {
  bool keep_line_feeds;        // for TOML multi-line strings
  bool escape_delete;          // whether U+007F takes a \u escape too
  const char* unicode_format;  // printf format of a \u escape, given the character's value
};

inline constexpr EscapeRules kJsonEscapes{false, false, "\\u%04x"};
inline constexpr EscapeRules kTomlEscapes{false, true, "\\u%04X"};
inline constexpr EscapeRules kTomlMultiLineEscapes{true, true, "\\u%04X"};

// Appends `text` escaped, without the surrounding quotes; other bytes are copied as they are.
void append_escaped(std::string_view text, const EscapeRules& rules, std::string& out);
// The number of bytes append_escaped appends for `text`.
std::size_t escaped_length(std::string_view text, const EscapeRules& rules);

}  // namespace tavel
