// Copy to the system clipboard, cleared again after a delay if it still holds the copied text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "clipboard_service.h"
#include "tavel/result.h"
#include "tavel/wiped_string.h"

namespace tavel {

// The clipboard as the commands have it: the service, or why it could not be set up at start.
struct ClipboardAccess {
  std::shared_ptr<ClipboardService> service;
  std::string setup_error;  // meaningful when service is null
};

// The name of each thread that waits to clear the clipboard, as thread lists show it: while one
// is there, a clearing is still to come.
inline constexpr char kClearThreadName[] = "tavel-clear";

// Writes `text` to the clipboard and, when `clear_after_seconds` is above 0, starts a detached
// thread named kClearThreadName running clear_clipboard_later. Answers the delay that applies, or
// "copie impossible : {}". Never holds the application lock: the caller reads the delay before.
Result<std::uint64_t, std::string> copy_to_clipboard(const ClipboardAccess& clipboard,
                                                     std::string_view text,
                                                     std::uint64_t clear_after_seconds);

// The auto-clear job: sleeps on the monotonic clock, then clears the clipboard only if it still
// holds exactly `copied`. Failures are silent. `copied` is wiped when the job ends.
void clear_clipboard_later(std::shared_ptr<ClipboardService> clipboard, WipedString copied,
                           std::uint64_t seconds);

}  // namespace tavel
