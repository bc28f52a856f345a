// The system clipboard as the commands see it: plain text only, no images or HTML. The window
// shell implements it on the desktop's clipboard and registers it as managed state; the commands
// reach it through this interface so they never depend on the toolkit.
#pragma once

#include <string>
#include <string_view>

#include "tavel/result.h"

namespace tavel {

// Every operation is safe from any thread: calls made off the main thread are carried out on the
// main loop and wait for it. Errors are short French texts that the user may see; callers put
// them behind their own prefix ("copie impossible : …").
class ClipboardService {
 public:
  virtual ~ClipboardService() = default;

  // Puts `text` on the clipboard as plain text, replacing whatever it held.
  virtual Result<Unit, std::string> write_text(std::string_view text) = 0;

  // The clipboard's current text, byte for byte as its owner offers it as UTF-8 (line ends and
  // zero bytes untouched, validity not checked), so that a copy reads back equal to itself.
  // Fails when the clipboard has no owner, offers no UTF-8 text or cannot be read. Precondition:
  // not called on the main thread (the answer comes through the main loop, which the caller would
  // block); the auto-clear threads are its callers.
  virtual Result<std::string, std::string> read_text() = 0;

  // Empties the clipboard. Where the display takes the change only on a later input event
  // (Wayland), the emptying stays pending until it has taken, or until another text, this
  // application's or another program's, has taken the place of the current one; fails only when
  // the clipboard cannot be reached at all.
  virtual Result<Unit, std::string> clear() = 0;
};

}  // namespace tavel
