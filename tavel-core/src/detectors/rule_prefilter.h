// One pass over a text that tells which of many patterns can match it anywhere, so that a caller
// runs only those. It never changes a result: a pattern it rules out has no match at all.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}  // namespace re2

namespace tavel {

// Built from the patterns' RE2 texts, as the engine's dialect translates them. A leading word
// boundary that the dialect checks after matching is absent from that text, which only widens
// what the prefilter lets through. Immutable after construction and safe to share between threads.
class RulePrefilter {
 public:
  explicit RulePrefilter(const std::vector<std::string>& re2_texts);
  ~RulePrefilter();
  RulePrefilter(const RulePrefilter&) = delete;
  RulePrefilter& operator=(const RulePrefilter&) = delete;

  // One flag per pattern, in construction order: false only when that pattern matches nowhere in
  // `text`. All true when the prefilter could not decide (a pattern RE2's set refused, or its
  // automaton ran out of memory on this text).
  std::vector<bool> may_match(std::string_view text) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  std::size_t count_;
};

}  // namespace tavel
