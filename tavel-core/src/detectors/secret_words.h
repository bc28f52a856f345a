// Secret words, and which secret rules never look past the one their match stands in.
//
// A secret word is a maximal run of secret word bytes: ASCII letters and digits, "_-.:/+=" and the
// bytes of U+212A and U+017F, which fold to 'k' and 's'. A rule is word-local when every match of
// its pattern holds only such bytes, its pattern asserts nothing about what stands around the match
// (no \b, ^ or $) and every match spans at least kShortestWordSecret bytes. Its matches then never
// cross a separator, so the matches within a secret word depend on that word alone: the
// verification takes them over from the input where the word is unchanged (changed_words.h).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "detectors/text_scan.h"

namespace tavel {

inline constexpr std::size_t kShortestWordSecret = 15;

inline constexpr std::array<bool, 256> kSecretWordBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x80; ++c) {
    table[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  for (const std::string_view bytes : {std::string_view("_-.:/+="), kKelvinSign, kLongS}) {
    for (const char c : bytes) table[static_cast<unsigned char>(c)] = true;
  }
  return table;
}();

inline bool is_secret_word_byte(char c) { return kSecretWordBytes[static_cast<unsigned char>(c)]; }

// Whether every match of `pattern`, a pattern of the engine's dialect that compiles, makes its rule
// word-local. Read from the pattern's text: literals, escaped punctuation, bracket classes of
// listed bytes and ranges, groups, alternatives and repetitions, under a leading (?i) or (?s); any
// other construct (., \s, \d, \b, a negated class, a non-ASCII byte, …) answers false, which only
// costs the verification a search of the whole output for that rule.
bool is_word_local_pattern(std::string_view pattern);

}  // namespace tavel
