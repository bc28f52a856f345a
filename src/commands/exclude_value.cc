/*
 * Stores the value lower-cased under the lock, so differently cased forms of one value share one
 * exclusion.
 */
#include "commands/exclude_value.h"

#include "tavel/text.h"

namespace tavel {

CommandOutcome exclude_value_command(SharedAppState& shared, std::string_view value) {
  auto state = lock_app_state(shared);
  state->session.excluded_values.insert(unicode_lower(value));
  return std::string("null");
}

}  // namespace tavel
