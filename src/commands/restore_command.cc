#include "commands/restore_command.h"

#include "commands/json_out.h"
#include "commands/restore.h"

namespace tavel {

CommandOutcome restore_command(SharedAppState& shared, std::string_view text) {
  RestoreResult restored;
  {
    auto state = lock_app_state(shared);
    restored = restore_text(state->session.session_mapping, text);
  }
  std::string out = "{\"text\":";
  append_json_string(restored.text, out);
  out += ",\"restored\":" + std::to_string(restored.restored) + '}';
  return out;
}

}  // namespace tavel
