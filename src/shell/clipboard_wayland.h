// The clipboard on a Wayland display, spoken on GTK's own connection instead of through GTK's
// clipboard, so that the application knows whether the compositor took each change.
#pragma once

#include <memory>

#include "clipboard_service.h"

typedef struct _GdkDisplay GdkDisplay;

namespace tavel::shell {

// The clipboard service of `display`, or null when it is not a Wayland display. Main thread,
// once, after the toolkit is up and before any window exists (so that the service sees every
// input event the window receives). A display without a seat or without a clipboard gives a
// service whose operations fail with the reason.
std::unique_ptr<ClipboardService> wayland_clipboard(GdkDisplay* display);

}  // namespace tavel::shell
