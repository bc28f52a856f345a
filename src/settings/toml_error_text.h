// The error text of the settings TOML reader, pointing into the text it read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavel {

// A span of the text: 1-based lines and columns counted in characters; `end` is exclusive.
struct TextSpan {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_column = 0;
};

// The span of the one character that starts at byte `offset` of `text`.
TextSpan character_span_at(std::string_view text, std::size_t offset);

// Five lines, each ending with a line feed:
//   TOML parse error at line 9, column 27
//     |
//   9 | clipboard_clear_seconds = -1
//     |                           ^^
//   invalid value: integer `-1`, expected u64
// The carets cover the span's part on its first line, at least one. The source line is shown with
// invalid UTF-8 replaced by U+FFFD.
std::string toml_error_text(std::string_view text, const TextSpan& span, std::string_view message);

}  // namespace tavel
