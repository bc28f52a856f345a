// Accelerators of secret rules: hand-written scanners that find exactly the matches a plain search
// of one rule's pattern finds, much faster. The rule file stays the only definition of a rule: a
// scanner declares the pattern text and the reported group it accelerates, and a loaded rule uses
// it only when its own pattern and group are exactly those. Any other rule, such as a changed rule
// or one added to the file, runs through the regular engine with the prefilter and finds the same
// matches, more slowly: whether a rule has a scanner is a matter of speed, which detectors_bench
// reports rule by rule.
//
// Each scanner gives the next start (regex_dialect.h) from the literal every match opens with,
// found through a byte pair of it. Most then let the pattern search from there; the scanners of the
// rules that match often or whose candidates are common decide the match themselves, the declared
// group included.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "detectors/pair_sieve.h"
#include "regex_dialect.h"

namespace tavel {

// What a scanner accelerates: a rule's pattern text, as the rule file spells it, and the capture
// group the rule reports (0: the whole match).
struct AcceleratedRule {
  std::string_view pattern;
  std::size_t group = 0;
};

struct ScannedMatch {
  Span whole;
  Span reported;  // the declared group's span (the whole match for group 0)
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
  const AcceleratedRule& accelerates() const { return rule_; }
  // The next start at or after `from` (regex_dialect.h), or npos.
  virtual std::size_t next_start(const ScannedText& scanned, std::size_t from) const = 0;
  // True when match_at decides matches; false when the pattern must search from next_start.
  virtual bool decides() const { return false; }
  // When decides(): whether the pattern matches starting exactly at `start`, and that match
  // (never empty).
  virtual bool match_at(std::string_view text, std::size_t start, ScannedMatch& match) const;

 protected:
  constexpr explicit RuleScanner(AcceleratedRule rule) : rule_(rule) {}
  // Scanners are constants, never deleted through this type.
  ~RuleScanner() = default;

 private:
  AcceleratedRule rule_;
};

using RuleScanners = std::span<const RuleScanner* const>;

// Every scanner the engine has: one per rule of the embedded file that a benchmark found worth one.
RuleScanners rule_scanners();

// The scanner of `scanners` that accelerates exactly `pattern` reporting `group`, or null.
const RuleScanner* find_rule_scanner(RuleScanners scanners, std::string_view pattern,
                                     std::size_t group);

}  // namespace tavel
