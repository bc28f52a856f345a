/*
 * Keeps a table of grabbed combinations keyed by combination id. Registration first checks the
 * table, then asks the X11 grabber for the key, and records the entry under the lock. The
 * grabber's callback looks each key event up in that table and calls the matching handlers. The
 * service's only work is placing an empty GlobalShortcuts into the application's managed state.
 */
#include "shell/global_shortcut.h"

#include <utility>

namespace tavel::shell {

GlobalShortcuts::GlobalShortcuts()
    : grabber_(X11KeyGrabber::connect(
          [this](GrabbedKey key, bool pressed) { dispatch(key, pressed); })) {}

Result<Unit, std::string> GlobalShortcuts::register_shortcut(const KeyCombination& shortcut,
                                                             Handler handler) {
  // A null grabber means connect found no X11 display, so every registration fails here.
  if (grabber_ == nullptr) return fail(std::string("global shortcuts need an X11 display"));
  {
    std::lock_guard lock(table_mutex_);
    // A duplicate is refused before the grab, so it never reaches the display server.
    if (table_.contains(shortcut.id())) return fail(std::string("already registered"));
  }
  // The lock is not held during the grab, which waits for the server's answer.
  auto grabbed = grabber_->grab(shortcut.keysym, shortcut.modifiers);
  if (!grabbed) return fail(std::move(grabbed.error()));
  std::lock_guard lock(table_mutex_);
  table_.emplace(shortcut.id(), Entry{grabbed.value(), shortcut, std::move(handler)});
  return Unit{};
}

void GlobalShortcuts::dispatch(GrabbedKey key, bool pressed) {
  std::lock_guard lock(table_mutex_);
  // Every entry whose grabbed key matches is called, not just the first.
  for (const auto& [id, entry] : table_) {
    if (entry.key == key) {
      entry.handler(entry.shortcut, pressed ? ShortcutState::kPressed : ShortcutState::kReleased);
    }
  }
}

namespace {

class GlobalShortcutSetup final : public Service {
 public:
  Result<Unit, std::string> initialize(App& app) override {
    app.state().manage(std::make_unique<GlobalShortcuts>());
    return Unit{};
  }
};

}  // namespace

std::unique_ptr<Service> global_shortcut_service() {
  return std::make_unique<GlobalShortcutSetup>();
}

}  // namespace tavel::shell
