// What every pattern of the pattern detector shares: a pattern text of the engine's dialect, the
// candidate an accepted match proposes, and the word-boundary test each match must pass. The
// network and identity parts list their rules in run order and walk them with `collect_matches`.
#pragma once

#include <string_view>
#include <vector>

#include "detectors/patterns/patterns.h"
#include "detectors/patterns/scanners.h"
#include "regex_dialect.h"
#include "tavel/text.h"
#include "tavel/types.h"

namespace tavel {

struct PatternRule {
  std::string_view label;    // the candidates' label, "regex:<name>"
  std::string_view pattern;  // dialect text, compiled once
  KindTag kind;
  float confidence;
  // Characters that count as part of a word around a match (`is_word_boundary`).
  std::u32string_view boundary_extras;
  LiteralHint hint = {};  // lets the search skip text; see LiteralHint
  // Finds the pattern's matches without RE2 where it can; the pattern stays the reference.
  MatchScanner scanner = nullptr;
  // The pattern's name, as its label gives it.
  std::string_view name = label.substr(label.find(':') + 1);
};

// A rule with its compiled pattern. Immutable and shareable between threads, like Pattern.
class CompiledRule {
 public:
  // Aborts when the pattern does not compile: an embedded pattern that fails is a build defect.
  explicit CompiledRule(const PatternRule& rule);

  const PatternRule& rule() const { return rule_; }
  const Pattern& pattern() const { return pattern_; }

 private:
  const PatternRule& rule_;
  Pattern pattern_;
};

// Aborts with the pattern's name (never any analysed text) when `pattern` did not compile.
void require_compiled(const Pattern& pattern, std::string_view name);

// Appends the candidate labelled `label` (static text) over `span`.
inline void add_pattern_candidate(std::string_view label, KindTag kind, float confidence, Span span,
                                  std::vector<Candidate>& out) {
  Candidate& candidate = out.emplace_back();
  candidate.detector = label;
  candidate.kind.tag = kind;
  candidate.start = span.start;
  candidate.end = span.end;
  candidate.confidence = confidence;
}

// Calls `visit(span)` for the successive matches `scanner` finds for `pattern`, as the pattern's
// for_each_match would (a scanned pattern never matches the empty string, so each search resumes
// at the previous match's end).
template <typename Visitor>
void for_each_scanned_match(const Pattern& pattern, MatchScanner scanner, const ScanText& scan,
                            Visitor&& visit) {
  Span match;
  for (std::size_t pos = 0; pos <= scan.text().size() && scanner(pattern, scan, pos, match);
       pos = match.end) {
    visit(match);
  }
}

// Calls `visit(span)` for the rule's successive matches over `text`, through its scanner when it
// has one.
template <typename Visitor>
void for_each_rule_match(const CompiledRule& compiled, const ScanText& scan, Visitor&& visit) {
  if (compiled.rule().scanner != nullptr) {
    for_each_scanned_match(compiled.pattern(), compiled.rule().scanner, scan, visit);
    return;
  }
  compiled.pattern().for_each_match(scan.text(), false,
                                    [&](const PatternMatch& match) { visit(match.whole); });
}

// Walks the rule's successive matches over the text, unless the rule's kind is not in `kinds`; a
// match becomes a candidate when `accept(text, span)` holds and the match stands at a word
// boundary with the rule's extras. A dropped match is not retried inside itself.
template <typename Accept>
void collect_matches(const CompiledRule& compiled, const ScanText& scan, const KindSet& kinds,
                     Accept&& accept, std::vector<Candidate>& out) {
  const PatternRule& rule = compiled.rule();
  if (!kinds[static_cast<std::size_t>(rule.kind)]) return;
  const std::string_view text = scan.text();
  for_each_rule_match(compiled, scan, [&](Span span) {
    if (accept(text, span) && is_word_boundary(text, span.start, span.end, rule.boundary_extras)) {
      add_pattern_candidate(rule.label, rule.kind, rule.confidence, span, out);
    }
  });
}

inline std::string_view span_text(std::string_view text, Span span) {
  return text.substr(span.start, span.end - span.start);
}

// For rules whose only test is the word boundary.
inline bool accept_any(std::string_view, Span) { return true; }

}  // namespace tavel
