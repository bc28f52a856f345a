/*
 * Looks up the original under the lock and writes it as a JSON string once the lock is released;
 * an unknown id answers the literal null.
 */
#include "commands/reveal_entity.h"

#include <optional>

#include "commands/json_out.h"
#include "commands/restore.h"

namespace tavel {

CommandOutcome reveal_entity_command(SharedAppState& shared, std::string_view id) {
  std::optional<std::string> original;
  {
    auto state = lock_app_state(shared);
    original = reveal_original(state->session, id);
  }
  if (!original) return std::string("null");
  std::string out;
  append_json_string(*original, out);
  return out;
}

}  // namespace tavel
