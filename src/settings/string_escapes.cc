// Most bytes of a text need no escape: the search for the next one that does reads eight bytes at
// a time, and the stretches between are copied whole.
#include "settings/string_escapes.h"

#include <string.h>

#include <bit>
#include <cstdint>
#include <cstdio>

namespace tavel {
namespace {

bool needs_escape(unsigned char c, const EscapeRules& rules) {
  return c < 0x20 || c == '"' || c == '\\' || (c == 0x7F && rules.escape_delete);
}

// A bit in the high bit of each of the eight bytes of `word` that needs an escape, exact up to the
// first such byte (bytes read from the lowest): the word-wide tests for a byte below a bound (here
// 0x20, at most 0x80) and for a zero byte (a byte equal to another, once xor-ed) mark that one
// exactly, and only what comes after it can be marked wrongly by a borrow.
std::uint64_t escape_bits(std::uint64_t word, const EscapeRules& rules) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
  std::uint64_t bits = (word - kOnes * 0x20) & ~word & kHighBits;
  bits |= zero_bytes(word ^ (kOnes * '"')) | zero_bytes(word ^ (kOnes * '\\'));
  if (rules.escape_delete) bits |= zero_bytes(word ^ (kOnes * 0x7F));
  return bits;
}

// The first byte from `from` on that needs an escape, or the text's end.
std::size_t next_to_escape(std::string_view text, std::size_t from, const EscapeRules& rules) {
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  for (; from + sizeof(std::uint64_t) <= text.size(); from += sizeof(std::uint64_t)) {
    std::uint64_t word;
    memcpy(&word, text.data() + from, sizeof word);
    if (const std::uint64_t bits = escape_bits(word, rules)) {
      return from + static_cast<std::size_t>(std::countr_zero(bits)) / 8;
    }
  }
  for (; from < text.size(); ++from) {
    if (needs_escape(static_cast<unsigned char>(text[from]), rules)) return from;
  }
  return from;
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
  for (std::size_t at = next_to_escape(text, 0, rules); at < text.size();
       at = next_to_escape(text, at + 1, rules)) {
    out.append(text, copied, at - copied);
    char buffer[8];
    out += escape_of(static_cast<unsigned char>(text[at]), rules, buffer);
    copied = at + 1;
  }
  out.append(text, copied);
}

std::size_t escaped_length(std::string_view text, const EscapeRules& rules) {
  std::size_t length = text.size();
  for (std::size_t at = next_to_escape(text, 0, rules); at < text.size();
       at = next_to_escape(text, at + 1, rules)) {
    char buffer[8];
    length += escape_of(static_cast<unsigned char>(text[at]), rules, buffer).size() - 1;
  }
  return length;
}

}  // namespace tavel
