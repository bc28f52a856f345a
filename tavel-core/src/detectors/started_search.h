// A pattern search from each next start (regex_dialect.h) that a scanner gives.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "regex_dialect.h"

namespace tavel {

// Calls `visit(match)` for the successive matches of `pattern` in `text`, exactly as
// Pattern::for_each_match does, provided that `next_start(text, pos)` returns the next start from
// `pos`, and that the pattern never matches empty text. A visitor that returns a position (beyond
// the match's start) has the search go on from there instead of from the match's end.
template <typename NextStart, typename Visitor>
void for_each_match_from(const Pattern& pattern, std::string_view text, bool with_groups,
                         NextStart&& next_start, Visitor&& visit) {
  PatternMatch match;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t start = next_start(text, pos);
    if (start == std::string_view::npos || !pattern.next_match(text, start, with_groups, match)) {
      return;
    }
    const PatternMatch& found = match;
    if constexpr (std::is_void_v<std::invoke_result_t<Visitor&, const PatternMatch&>>) {
      visit(found);
      pos = match.whole.end;
    } else {
      pos = visit(found);
    }
  }
}

}  // namespace tavel
