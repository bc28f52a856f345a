// Text operations shared by the detectors and the pipeline: UTF-16 position tables, the word and
// number edge tests, and the two case mappings the engine distinguishes (Unicode full lower case
// through ICU's root locale, and ASCII-only case changes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavel {

// One entry per byte offset plus one: the UTF-16 length of the text before that offset (a byte
// inside a character counts that whole character). Invalid UTF-8 bytes count one unit each.
std::vector<std::uint32_t> utf16_offsets(std::string_view text);

// True when neither the character just before `start` nor the one at `end` is alphanumeric
// (Unicode Alphabetic or Numeric) or one of `extras`. `start` lies on a character boundary.
bool is_word_boundary(std::string_view text, std::size_t start, std::size_t end,
                      std::u32string_view extras = {});

// True when the span touches a number: an ASCII digit or '.' before it, an ASCII digit after it,
// or a '.' after it followed by an ASCII digit.
bool touches_number(std::string_view text, std::size_t start, std::size_t end);

// Decodes the code point starting at `pos`; `length` receives its byte length (1 for an invalid
// byte, which decodes as U+FFFD).
char32_t decode_utf8(std::string_view text, std::size_t pos, std::size_t* length);
// The code point that ends at `pos` (exclusive); `length` receives its byte length.
char32_t decode_utf8_before(std::string_view text, std::size_t pos, std::size_t* length);
void append_utf8(char32_t code_point, std::string& out);

bool is_unicode_alphanumeric(char32_t c);  // Alphabetic or Numeric
bool is_unicode_white_space(char32_t c);   // White_Space
// A regular-expression word character: Alphabetic, Mark, Decimal_Number, Connector_Punctuation
// or a joiner.
bool is_regex_word_char(char32_t c);

// The bytes [start, end) of the text when start <= end <= size and both ends fall on character
// boundaries; nothing otherwise. Spans from outside the text (detector offsets) go through this
// before they are read.
std::optional<std::string_view> slice_on_char_boundaries(std::string_view text, std::uint64_t start,
                                                         std::uint64_t end);

// Appends `text` between double quotes, with '"', '\\', line feed, carriage return and tab escaped
// by a backslash (how diagnostics and reader messages quote a value).
void append_quoted(std::string_view text, std::string& out);

// Removes Unicode white space at both ends.
std::string_view trim_unicode_white_space(std::string_view text);

// Full Unicode lower-case mapping, root locale (so "İ" becomes "i̇", two code points).
std::string unicode_lower(std::string_view text);
// The same into `out`, whose buffer is reused: for many values in a row.
void assign_unicode_lower(std::string_view text, std::string& out);
// Bytes 'A'–'Z' become 'a'–'z'; everything else is unchanged.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

}  // namespace tavel
