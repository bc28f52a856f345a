/*
 * Counts the forward table's entries under the lock and answers the count's decimal digits.
 */
#include "commands/session_size.h"

namespace tavel {

CommandOutcome session_size_command(SharedAppState& shared) {
  auto state = lock_app_state(shared);
  return std::to_string(state->session.session_mapping.forward_table.size());
}

}  // namespace tavel
