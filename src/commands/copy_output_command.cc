/*
 * Reads the clear delay under the lock, releases the lock, then copies and wipes the text.
 */
#include "commands/copy_output_command.h"

#include "tavel/wiped_string.h"

namespace tavel {

CommandOutcome copy_output_command(SharedAppState& shared, const ClipboardAccess& clipboard,
                                   std::string text) {
  std::uint64_t seconds = 0;
  {
    auto state = lock_app_state(shared);
    seconds = state->settings.clipboard_clear_seconds;
  }
  auto copied = copy_to_clipboard(clipboard, text, seconds);
  // Runs before the result is checked, so a failed copy still wipes the text's whole buffer.
  wipe_bytes(text.data(), text.capacity());
  if (!copied.ok()) return fail(std::move(copied.error()));
  return std::to_string(copied.value());
}

}  // namespace tavel
