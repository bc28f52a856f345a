/*
 * Restores the pasted text under the application lock, then builds the JSON answer after the lock
 * is released, reserving its exact size first.
 */
#include "commands/restore_command.h"

#include <string_view>

#include "commands/json_out.h"
#include "commands/restore.h"

namespace tavel {

CommandOutcome restore_command(SharedAppState& shared, std::string_view text) {
  RestoreResult restored;
  {
    auto state = lock_app_state(shared);
    restored = restore_text(state->session.session_mapping, text);
  }
  constexpr std::string_view kOpening = "{\"text\":";
  constexpr std::string_view kCount = ",\"restored\":";
  const std::string count = std::to_string(restored.restored);
  // One block for an answer as long as the restored text.
  std::string out;
  // The terms sum to the exact answer: the opening, the quoted escaped text, the count key, the
  // digits, and the closing brace as the final 1, so the appends never reallocate.
  out.reserve(kOpening.size() + json_string_length(restored.text) + kCount.size() + count.size() +
              1);
  out += kOpening;
  append_json_string(restored.text, out);
  out += kCount;
  out += count;
  out += '}';
  return out;
}

}  // namespace tavel
