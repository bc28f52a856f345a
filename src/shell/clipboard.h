// The clipboard service: a ClipboardService on GTK's clipboard (X11 and Wayland alike),
// registered as managed state under that interface.
#pragma once

#include <memory>

#include "shell/application.h"

namespace tavel::shell {

std::unique_ptr<Service> clipboard_service();

}  // namespace tavel::shell
