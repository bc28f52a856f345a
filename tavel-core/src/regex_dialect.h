// The engine's one regular-expression dialect over RE2.
//
// Every pattern of the engine is written with Unicode-aware classes: `\d` is any decimal digit
// (Nd), `\s` any White_Space character, `\b` a Unicode word boundary, `(?i)` folds by simple case
// folding and `$` is the end of the text. RE2's own `\d`, `\s` and `\b` are ASCII, so
// `translate_pattern` rewrites the text once before compiling:
//   - `\d` / `\D` become `\p{Nd}` / `\P{Nd}`, inside bracket classes too;
//   - `\s` becomes the enumerated White_Space set; inside a bracket class its members are spliced
//     into the same class, so a negated class such as `[^\s"']` stays one class (inserting a
//     nested `[...]` would close the outer class early and silently change the pattern); `\S`
//     outside a class becomes the negated set;
//   - a `\b` that opens the pattern (after any inline flag group) is removed and checked after
//     the match with the Unicode word-character test. The assertion depends only on the match
//     start, so when it fails the search resumes one character further, which is exactly what a
//     native Unicode `\b` would do. Any other `\b` stays RE2's ASCII `\b`: in the engine's
//     patterns it only ever sits between an ASCII key word and a separator, where both agree.
// Unsupported escapes (`\w`, `\W`, `\B`, `\S` inside a class) are refused at compile time.
#pragma once

#include <re2/re2.h>

#include <bitset>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavel {

struct Span {
  std::size_t start = 0;
  std::size_t end = 0;
};

// The result of translate_pattern: RE2 text, or an error message.
struct TranslatedPattern {
  std::string re2_text;
  bool leading_word_boundary = false;
  std::string error;  // empty on success
};

TranslatedPattern translate_pattern(std::string_view pattern);

// One match: the whole span and each capture group's span (nullopt when the group took no part).
struct PatternMatch {
  Span whole;
  std::vector<std::optional<Span>> groups;  // groups[0] is capture group 1
};

// Where a match can start. The engine's searches save their work by skipping text where no match
// of a pattern can start, and all of them answer one question, the next start from a position
// `from`: a position p >= from such that no match starts in [from, p), or npos when no match starts
// at or after `from`. It is a necessary condition, never a match: the pattern, or a scanner that
// decides matches, confirms from p, so a next start too early costs time and one too late loses
// matches. The literal hint below gives the next start from the literal each match holds. The
// secret rules' scanners (detectors/secret_scanners.h) and the structured patterns' starts
// (detectors/structured_patterns.h) give it from what each match opens with or holds, and
// for_each_match_from (detectors/started_search.h) searches the pattern from each. The pattern
// detector's scanners (detectors/patterns/scanners.h) walk the next starts their separators give
// and decide the match there themselves.
//
// A literal hint is a promise about every match of a pattern: each match contains `literal`, and
// the part of the match before the literal's first occurrence in it holds `min_lead` to `max_lead`
// bytes, all of them lead bytes (`lead_bytes`, plus every byte from 0x80 when `lead_non_ascii`, as
// other scripts' digits need; any byte when neither is given). The search then passes over each
// occurrence of the literal that has too few lead bytes before it, and begins where a match
// holding the next plausible occurrence could begin at the earliest: it finds exactly the matches
// of a plain search, and quickly while plausible occurrences are rare. A wrong promise loses
// matches, so each hint is tested with matches that stretch it to its limits.
struct LiteralHint {
  std::string_view literal = {};  // empty: no hint
  std::size_t min_lead = 0;
  std::size_t max_lead = 0;
  std::string_view lead_bytes = {};
  bool lead_non_ascii = false;
};

// A compiled pattern of the dialect. Immutable after construction and safe to share between
// threads (RE2 keeps per-search scratch state itself). Not copyable: RE2 objects are heavy.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern, LiteralHint hint = {});
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;

  bool ok() const { return error_.empty(); }
  // Why the pattern was refused (translation or RE2 compilation); empty when ok().
  const std::string& error() const { return error_; }
  int group_count() const;

  // Calls `visit(match)` for the successive non-overlapping matches, left to right, leftmost-first.
  // The next search starts at the end of the previous match (one character further after an
  // empty match); a match the visitor does not want is simply ignored, never retried inside.
  // `with_groups` = false skips capture extraction (cheaper).
  template <typename Visitor>
  void for_each_match(std::string_view text, bool with_groups, Visitor&& visit) const {
    PatternMatch match;
    std::size_t pos = 0;
    while (pos <= text.size() && next_match(text, pos, with_groups, match)) {
      visit(static_cast<const PatternMatch&>(match));
      pos = advance_after(text, match.whole);
    }
  }

  // The first match starting at or after `pos`; false when there is none.
  bool next_match(std::string_view text, std::size_t pos, bool with_groups,
                  PatternMatch& match) const;

 private:
  static std::size_t advance_after(std::string_view text, Span whole);
  // The next start from `pos` under the hint.
  std::size_t next_start(std::string_view text, std::size_t pos) const;
  // The first occurrence of the hint's literal at or after `from`, or npos.
  std::size_t find_hint_literal(std::string_view text, std::size_t from) const;

  std::unique_ptr<RE2> re_;
  std::string hint_literal_;
  std::size_t hint_min_lead_ = 0;
  std::size_t hint_max_lead_ = 0;
  std::bitset<256> hint_lead_bytes_;  // all set when the hint names none
  bool leading_word_boundary_ = false;
  std::string error_;
};

}  // namespace tavel
