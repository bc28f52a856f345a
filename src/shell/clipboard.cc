/*
 * Registers a ClipboardService when the app is built, choosing the Wayland clipboard for the
 * default display when wayland_clipboard returns one and GTK's clipboard otherwise.
 */
#include "shell/clipboard.h"

#include <gtk/gtk.h>

#include "clipboard_service.h"
#include "shell/clipboard_gtk.h"
#include "shell/clipboard_wayland.h"

namespace tavel::shell {
namespace {

class ClipboardServiceSetup final : public Service {
 public:
  Result<Unit, std::string> initialize(App& app) override {
    std::unique_ptr<ClipboardService> clipboard = wayland_clipboard(gdk_display_get_default());
    if (clipboard == nullptr) clipboard = gtk_clipboard();
    app.state().manage<ClipboardService>(std::move(clipboard));
    return Unit{};
  }
};

}  // namespace

std::unique_ptr<Service> clipboard_service() { return std::make_unique<ClipboardServiceSetup>(); }

}  // namespace tavel::shell
