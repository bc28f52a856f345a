/*
 * UTF-8 helpers. They decode and encode code points, map byte offsets to UTF-16 offsets, test
 * Unicode character classes through ICU, check word and number boundaries around a byte span,
 * trim, slice, quote and lower-case text. decode_utf8 reads forward and decode_utf8_before reads
 * backward, and the boundary tests and trimming are built on them. Malformed bytes decode to
 * U+FFFD with a length of one byte, so every scan still moves forward.
 */
#include "tavel/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace tavel {
namespace {

// Continuation bytes have the form 10xxxxxx.
bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

void lower_ascii_in_place(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

// Positions 0 and at or past the end count as boundaries, so an empty tail or the whole text can
// be sliced.
bool is_char_boundary(std::string_view text, std::size_t pos) {
  return pos == 0 || pos >= text.size() || !is_continuation(static_cast<unsigned char>(text[pos]));
}

bool is_word_char(char32_t c, std::u32string_view extras) {
  return is_unicode_alphanumeric(c) || extras.find(c) != std::u32string_view::npos;
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

// Requires pos < text.size(), since s[pos] is read unchecked. Lead bytes 0x80 to 0xC1 and 0xF5 and
// above keep the U+FFFD default with length 1. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9,
// "é", length 2.
char32_t decode_utf8(std::string_view text, std::size_t pos, std::size_t* length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const unsigned char b0 = s[pos];
  std::size_t len = 1;
  char32_t c = 0xFFFD;
  if (b0 < 0x80) {
    c = b0;
  } else if (b0 >= 0xC2 && b0 < 0xE0) {
    len = 2;
    if (pos + 1 < n && is_continuation(s[pos + 1])) {
      c = ((b0 & 0x1F) << 6) | (s[pos + 1] & 0x3F);
    } else {
      len = 1;
    }
  } else if (b0 >= 0xE0 && b0 < 0xF0) {
    len = 3;
    if (pos + 2 < n && is_continuation(s[pos + 1]) && is_continuation(s[pos + 2])) {
      c = ((b0 & 0x0F) << 12) | ((s[pos + 1] & 0x3F) << 6) | (s[pos + 2] & 0x3F);
      // Rejects overlong three-byte forms and UTF-16 surrogate code points.
      if (c < 0x800 || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD, len = 1;
    } else {
      len = 1;
    }
  } else if (b0 >= 0xF0 && b0 < 0xF5) {
    len = 4;
    if (pos + 3 < n && is_continuation(s[pos + 1]) && is_continuation(s[pos + 2]) &&
        is_continuation(s[pos + 3])) {
      c = ((b0 & 0x07) << 18) | ((s[pos + 1] & 0x3F) << 12) | ((s[pos + 2] & 0x3F) << 6) |
          (s[pos + 3] & 0x3F);
      // Rejects overlong four-byte forms and values past U+10FFFF.
      if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD, len = 1;
    } else {
      len = 1;
    }
  }
  if (length) *length = len;
  return c;
}

// Requires pos > 0. Steps back over continuation bytes, down to pos - 4 at most, to find a lead
// byte. The reported length is pos - start, which is 1 in the fallback.
char32_t decode_utf8_before(std::string_view text, std::size_t pos, std::size_t* length) {
  std::size_t start = pos - 1;
  const std::size_t lowest = pos >= 4 ? pos - 4 : 0;
  while (start > lowest && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  std::size_t len = 0;
  char32_t c = decode_utf8(text, start, &len);
  if (start + len != pos) {  // not a whole character: treat the last byte alone
    start = pos - 1;
    c = decode_utf8(text, start, &len);
    len = 1;
  }
  if (length) *length = pos - start;
  return c;
}

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The table holds one entry per byte plus one for the end. A character's lead byte maps to the
// UTF-16 offset before it, and its continuation bytes map to the offset after it. Example: "a😀"
// gives 0, 1, 3, 3, 3, 3.
std::vector<std::uint32_t> utf16_offsets(std::string_view text) {
  std::vector<std::uint32_t> table;
  table.reserve(text.size() + 1);
  std::uint32_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t len = 0;
    const char32_t c = decode_utf8(text, pos, &len);
    table.push_back(count);
    // Code points above U+FFFF take a surrogate pair in UTF-16.
    count += c > 0xFFFF ? 2 : 1;
    for (std::size_t k = 1; k < len; ++k) table.push_back(count);
    pos += len;
  }
  table.push_back(count);
  return table;
}

// Non-ASCII code points count if they are alphabetic or have any numeric type, so letter-like
// digits and fractions qualify.
bool is_unicode_alphanumeric(char32_t c) {
  if (c < 0x80) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  }
  const auto u = static_cast<UChar32>(c);
  return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) ||
         u_getIntPropertyValue(u, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool is_unicode_white_space(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

// Counts what a Unicode regex \w matches: letters, combining marks, decimal digits, connector
// punctuation and join controls.
bool is_regex_word_char(char32_t c) {
  if (c < 0x80) {
    return c == U'_' || (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') ||
           (c >= U'A' && c <= U'Z');
  }
  const auto u = static_cast<UChar32>(c);
  const auto category = u_charType(u);
  return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || category == U_NON_SPACING_MARK ||
         category == U_ENCLOSING_MARK || category == U_COMBINING_SPACING_MARK ||
         category == U_DECIMAL_DIGIT_NUMBER || category == U_CONNECTOR_PUNCTUATION ||
         u_hasBinaryProperty(u, UCHAR_JOIN_CONTROL);
}

// `extras` are code points counted as word characters too. The character after `end` is only
// tested when `end` falls on a character boundary.
bool is_word_boundary(std::string_view text, std::size_t start, std::size_t end,
                      std::u32string_view extras) {
  if (start > 0 && is_word_char(decode_utf8_before(text, start, nullptr), extras)) return false;
  if (end < text.size() && is_char_boundary(text, end) &&
      is_word_char(decode_utf8(text, end, nullptr), extras)) {
    return false;
  }
  return true;
}

// A span touches a number when a digit or '.' precedes it, or a digit, or '.' and a digit, follows
// it. Example: "x" in "x.5" touches, while "x" in "x." at the end does not.
bool touches_number(std::string_view text, std::size_t start, std::size_t end) {
  if (start > 0) {
    const char before = text[start - 1];
    if ((before >= '0' && before <= '9') || before == '.') return true;
  }
  if (end >= text.size() || !is_char_boundary(text, end)) return false;
  const char c = text[end];
  if (is_ascii_digit(static_cast<unsigned char>(c))) return true;
  if (c != '.') return false;
  return end + 1 < text.size() && is_ascii_digit(static_cast<unsigned char>(text[end + 1]));
}

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t len = 0;
    if (!is_unicode_white_space(decode_utf8(text, start, &len))) break;
    start += len;
  }
  std::size_t end = text.size();
  while (end > start) {
    std::size_t len = 0;
    if (!is_unicode_white_space(decode_utf8_before(text, end, &len))) break;
    end -= len;
  }
  return text.substr(start, end - start);
}

// Takes 64-bit offsets and returns nothing for reversed or out-of-range offsets, or ones that fall
// inside a character.
std::optional<std::string_view> slice_on_char_boundaries(std::string_view text, std::uint64_t start,
                                                         std::uint64_t end) {
  if (start > end || end > text.size()) return std::nullopt;
  if (!is_char_boundary(text, start) || !is_char_boundary(text, end)) return std::nullopt;
  return text.substr(start, end - start);
}

// Only quote, backslash, newline, carriage return and tab are escaped. Other control bytes and
// non-ASCII bytes are copied unchanged.
void append_quoted(std::string_view text, std::string& out) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  out += '"';
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  assign_unicode_lower(text, out);
  return out;
}

// Lowers with the root locale, so the result does not depend on any language's casing rules.
// Non-ASCII input takes a round trip through ICU's UTF-16 strings.
void assign_unicode_lower(std::string_view text, std::string& out) {
  // ASCII needs no ICU round trip; this keeps map keys cheap for the common case.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
    out.assign(text);
    lower_ascii_in_place(out);
    return;
  }
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  wide.toLower(icu::Locale::getRoot());
  out.clear();
  wide.toUTF8String(out);
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  lower_ascii_in_place(out);
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace tavel
