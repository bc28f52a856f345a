/*
 * Clears the session under the application lock and answers the JSON literal null.
 */
#include "commands/new_session.h"

namespace tavel {

CommandOutcome new_session_command(SharedAppState& shared) {
  auto state = lock_app_state(shared);
  reset_session(state->session);
  return std::string("null");
}

}  // namespace tavel
