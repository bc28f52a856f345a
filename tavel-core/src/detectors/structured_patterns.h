// The patterns of the structured detector, and for each a scanner that tells where its next match
// can start, so that the pattern search skips the text in between.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tavel {

// In the order the detector runs them.
enum StructuredPattern : std::size_t {
  kPasswordKey,
  kCliPassword,
  kUsernameKey,
  kHostKey,
  kJdbc,
  kStructuredPatternCount
};

// "password_key_regex", …: the names a pattern is refused under.
extern const std::array<std::string_view, kStructuredPatternCount> kStructuredPatternNames;

// The pattern text, in the engine's dialect.
std::string structured_pattern_text(StructuredPattern pattern);

// The first position at or after `from` where a match of `pattern` can start, or npos: no match
// starts in [from, result).
std::size_t structured_match_start(StructuredPattern pattern, std::string_view text,
                                   std::size_t from);

}  // namespace tavel
