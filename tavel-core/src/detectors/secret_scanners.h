// Hand-written scanners for the patterns of the embedded rule file, which find exactly the matches
// a plain search of the pattern finds, much faster. A scanner belongs to one pattern text: any
// other pattern, such as a changed rule in another file, gets none and is searched plainly.
//
// Each scanner jumps to the next position where a match can start (a necessary condition, such as
// the literal every match opens with, found through a byte pair of it). Most then let the
// pattern search from there; the scanners of the rules that match often or whose candidates are
// common decide the match themselves, reported group included.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "detectors/pair_sieve.h"
#include "regex_dialect.h"

namespace tavel {

struct ScannedMatch {
  Span whole;
  Span reported;  // the rule's reported group, or the whole match
  // After a failed match_at: where the search for the next start goes on. The caller sets it to
  // the start + 1; a scanner moves it further when no match can start in between.
  std::size_t resume = 0;
};

// A text being scanned and where the literals that open matches stand in it: one pass over the
// text, made on first use, finds them for every scanner at once.
class ScannedText {
 public:
  explicit ScannedText(std::string_view text) : text_(text) {}
  std::string_view text() const { return text_; }
  // Where the byte pairs of the anchor classes (secret_scanners.cc) stand.
  const SievedText& anchors() const;

 private:
  std::string_view text_;
  mutable std::optional<SievedText> anchors_;
};

// Immutable, shared by all threads.
class RuleScanner {
 public:
  // The first position at or after `from` where a match can start, or npos: no match of the
  // pattern starts in [from, result).
  virtual std::size_t next_start(const ScannedText& scanned, std::size_t from) const = 0;
  // True when match_at decides matches; false when the pattern must search from next_start.
  virtual bool decides() const { return false; }
  // When decides(): whether the pattern matches starting exactly at `start`, and that match
  // (never empty).
  virtual bool match_at(std::string_view text, std::size_t start, ScannedMatch& match) const;

 protected:
  // Scanners are constants, never deleted through this type.
  constexpr RuleScanner() = default;
  ~RuleScanner() = default;
};

// The scanner of a pattern of the embedded rule file, by the pattern's exact text; null for any
// other text.
const RuleScanner* find_rule_scanner(std::string_view pattern);

}  // namespace tavel
