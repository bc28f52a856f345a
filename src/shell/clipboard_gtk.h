// The clipboard through GTK's own clipboard, as it works on X11: GTK owns the selection for the
// application and answers other programs' requests from the main loop.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "clipboard_service.h"
#include "tavel/result.h"

namespace tavel::shell {

std::unique_ptr<ClipboardService> gtk_clipboard();

// Has GTK own the clipboard with `text`, through the display's usual channel (on Wayland, GTK's
// own data device with the serial of GTK's latest input event). From any thread.
Result<Unit, std::string> write_gtk_clipboard(std::string_view text);

// The clipboard's text as GTK gets it, byte for byte (see ClipboardService::read_text). While
// this application owns the clipboard GTK answers from its own copy without asking the display.
// Not on the main thread: the answer comes through the main loop.
Result<std::string, std::string> read_gtk_clipboard();

}  // namespace tavel::shell
