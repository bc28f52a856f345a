// Byte-level searches that the hand-written scanners of known patterns are built from. They see
// bytes, not characters: a caller that needs a character boundary checks it itself.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace tavel {

// The two non-ASCII letters that simple case folding joins to ASCII ones.
inline constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";  // U+212A, folds to 'k'
inline constexpr std::string_view kLongS = "\xC5\xBF";           // U+017F, folds to 's'

// The first position at or after `from` where `literal` stands, or npos. The search looks for the
// literal's bytes at `probe` and `probe + 1` (or its one byte), chosen rare in ordinary text.
std::size_t find_literal(std::string_view text, std::size_t from, std::string_view literal,
                         std::size_t probe);

// True when `text` holds `literal` at `at` (false past the end).
bool holds_at(std::string_view text, std::size_t at, std::string_view literal);

// True when `text` holds `lower` (lower-case ASCII) at `at`, in any ASCII case.
bool folded_equal(std::string_view text, std::size_t at, std::string_view lower);

// The first position at or after `from` of byte `a` or `b`, or npos.
std::size_t find_either(std::string_view text, std::size_t from, char a, char b);

// The first position i at or after `from` where text[i] is `a` and text[i + 1] is `b`, or npos.
std::size_t find_pair(std::string_view text, std::size_t from, char a, char b);

// The first position i at or after `from` where text[i] is `a` or `b` and the byte before could end
// a word of `last_letters` (one to kMaxLastLetters lower-case ASCII letters, in either case), close
// a quoted word or be part of a white space character: a letter of the set, a byte below 0x28 (the
// controls, the space and !"#$%&' with both quotes among them) or a byte above 0x7F. Callers check
// what they find.
constexpr std::size_t kMaxLastLetters = 4;
std::size_t find_separator_after(std::string_view text, std::size_t from, char a, char b,
                                 std::string_view last_letters);

// Every position, ascending, that find_separator_after would stop at from 0, for one to
// kMaxCollectedLetters lower-case ASCII letters.
constexpr std::size_t kMaxCollectedLetters = 6;
std::vector<std::size_t> find_all_separators_after(std::string_view text, char a, char b,
                                                   std::string_view last_letters);

// The byte length of the White_Space character at `at` (the dialect's `\s`: U+0009–U+000D,
// U+0020, U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000), or 0.
std::size_t white_space_length(std::string_view text, std::size_t at);

// The end of the run of White_Space characters starting at `at`.
std::size_t skip_white_space(std::string_view text, std::size_t at);

// The start of the run of White_Space characters ending at `end`. Walking back is unambiguous:
// the last byte of a one-byte space is ASCII, a two-byte space has 0xC2 before its last byte and a
// three-byte one a continuation byte.
std::size_t white_space_start_before(std::string_view text, std::size_t end);

// The byte length of the letter at `at` when a case-insensitive pattern letter `lower` matches it
// (under simple case folding 'k' also matches U+212A KELVIN SIGN and 's' U+017F LATIN SMALL
// LETTER LONG S; every other ASCII letter only its two cases), or 0.
std::size_t folded_letter_length(std::string_view text, std::size_t at, char lower);

// The end of `lower` (lower-case ASCII letters and other ASCII bytes compared as they are) matched
// at `at` under simple case folding as folded_letter_length does, or npos.
std::size_t match_folded_word(std::string_view text, std::size_t at, std::string_view lower);

// The start of `lower` matched so under simple case folding, ending exactly at `end`, or npos.
std::size_t match_folded_word_before(std::string_view text, std::size_t end,
                                     std::string_view lower);

// The greedy run of a class's characters from a position.
struct ClassRun {
  std::size_t end = 0;
  std::size_t chars = 0;
};

// A class of ASCII letters, digits and some punctuation. Under case folding it also holds U+212A
// and U+017F, which fold to 'k' and 's'.
class TokenClass {
 public:
  constexpr TokenClass(std::string_view punctuation, bool folded) : folded_(folded) {
    for (int c = 0; c < 128; ++c) {
      members_[static_cast<std::size_t>(c)] =
          (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    for (const char c : punctuation) members_[static_cast<unsigned char>(c)] = true;
  }

  // Whether the byte belongs to the class (the folded letters are not bytes).
  constexpr bool contains(unsigned char byte) const { return members_[byte]; }
  // The byte length of the member character at `at`, or 0.
  std::size_t char_length(std::string_view text, std::size_t at) const;
  // The greedy run of at most `max_chars` members from `at`.
  ClassRun run(std::string_view text, std::size_t at,
               std::size_t max_chars = std::string_view::npos) const;

 private:
  std::array<bool, 256> members_{};
  bool folded_;
};

}  // namespace tavel
