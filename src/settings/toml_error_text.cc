/*
 * Builds the five-line TOML error text for a span. It finds the span's source line by counting
 * line feeds, measures lengths in characters by skipping UTF-8 continuation bytes, and sizes the
 * caret run to the span's part on that line. character_span_at turns a byte offset into a
 * one-character span by the same counting, so carets point at characters rather than bytes.
 */
#include "settings/toml_error_text.h"

#include <algorithm>

#include "settings/lossy_utf8.h"

namespace tavel {
namespace {

// The 1-based line `number` without its line ending; empty past the end of the text.
std::string_view source_line(std::string_view text, std::uint32_t number) {
  // Skips number-1 line feeds; a number past the last line yields an empty line.
  std::size_t start = 0;
  for (std::uint32_t line = 1; line < number; ++line) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return {};
    start = feed + 1;
  }
  // When no line feed follows, npos minus start clamps substr to the rest of the text. A CR is
  // dropped so CRLF files show cleanly.
  std::string_view line = text.substr(start, text.find('\n', start) - start);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::size_t character_count(std::string_view utf8) {
  // Counts every byte that is not a continuation byte (10xxxxxx), that is, one per character
  // start.
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

TextSpan character_span_at(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  // When there is no line feed, npos + 1 wraps to 0.
  const std::size_t line_start = before.rfind('\n') + 1;  // 0 when there is none
  const auto line = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n') + 1);
  const auto column = static_cast<std::uint32_t>(character_count(before.substr(line_start)) + 1);
  return {line, column, line, column + 1};
}

std::string toml_error_text(std::string_view text, const TextSpan& span, std::string_view message) {
  const std::string line_number = std::to_string(span.line);
  const std::string line = lossy_utf8(source_line(text, span.line));
  // Column 0 (no position) is shown as column 1.
  const std::size_t column = std::max<std::uint32_t>(span.column, 1);
  const std::size_t line_length = character_count(line);
  // The characters from the column to the line's end: a 28-character line at column 27 leaves 2.
  const std::size_t rest_of_line = line_length >= column ? line_length - (column - 1) : 0;
  std::size_t span_length = rest_of_line;
  // A span ending on a later line keeps the rest of the first line.
  if (span.end_line == span.line) {
    span_length = span.end_column > column ? span.end_column - column : 0;
  }
  // At least one caret is drawn, even for an empty span or a column past the line's end.
  const std::size_t carets = std::max<std::size_t>(std::min(span_length, rest_of_line), 1);
  const std::string gutter(line_number.size() + 1, ' ');

  std::string out =
      "TOML parse error at line " + line_number + ", column " + std::to_string(column) + "\n";
  out += gutter + "|\n";
  out += line_number + " | " + line + "\n";
  // The gutter plus "|" is one character shorter than the "N | " prefix, so `column` spaces put
  // the first caret exactly under that column.
  out += gutter + "|" + std::string(column, ' ') + std::string(carets, '^') + "\n";
  out += message;
  out += '\n';
  return out;
}

}  // namespace tavel
