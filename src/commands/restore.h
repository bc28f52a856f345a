// Restore and reveal: the two commands that read the session's memory of what was replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tavel/session.h"

namespace tavel {

struct RestoreResult {
  std::string text;
  std::uint64_t restored = 0;  // replaced occurrences, not distinct substitutes
};

// One pass over `text`: wherever a substitute of this session (any run since it began) starts,
// its original is written instead. At one position the longest substitute wins (keys are
// distinct, so two that start there never have the same length); no word-boundary test. Brings
// the mapping's substitute trie up to date with its reverse table first; the cost is then linear
// in the text, whatever the size of the session.
RestoreResult restore_text(SessionMapping& mapping, std::string_view text);

// The original behind an entity id of the latest run, or nullopt.
std::optional<std::string> reveal_original(const Session& session, std::string_view id);

}  // namespace tavel
