// A pattern search that skips to where a scanner says the next match can start.
#pragma once

#include <cstddef>
#include <string_view>

#include "regex_dialect.h"

namespace tavel {

// Calls `visit(match)` for the successive matches of `pattern` in `text`, exactly as
// Pattern::for_each_match does, provided that `next_start(text, pos)` returns a position such that
// no match starts in [pos, result) (npos: none follows), and that the pattern never matches empty
// text.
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
    visit(static_cast<const PatternMatch&>(match));
    pos = match.whole.end;
  }
}

}  // namespace tavel
