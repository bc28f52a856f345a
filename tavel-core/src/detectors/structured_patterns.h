// The patterns of the structured detector, and for each the next start (regex_dialect.h) of its
// matches, so that the pattern search skips the text in between.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detectors/pair_sieve.h"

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

// Whether `word` is, in any case, exactly one of the key names of a key pattern (kPasswordKey,
// kUsernameKey or kHostKey), with no prefix before it.
bool is_key_name(StructuredPattern pattern, std::string_view word);

// The next starts of the patterns in one text. Those of the key patterns are found together, in
// one pass made on first use.
class StructuredStarts {
 public:
  explicit StructuredStarts(std::string_view text) : text_(text) {}
  std::string_view text() const { return text_; }

  // The next start of `pattern` from `from`.
  std::size_t next(StructuredPattern pattern, std::size_t from) const;

 private:
  // A ':' or '=' that some key pattern's match can hold as its separator, and for each key
  // pattern (password, username, host) the earliest start of such a match, or npos.
  struct Assignment {
    std::size_t separator;
    std::array<std::size_t, 3> earliest;
  };
  const std::vector<Assignment>& assignments() const;
  // Where the opening pairs (structured_patterns.cc) stand.
  const SievedText& openings() const;

  std::string_view text_;
  mutable std::optional<std::vector<Assignment>> assignments_;
  mutable std::optional<SievedText> openings_;
};

}  // namespace tavel
