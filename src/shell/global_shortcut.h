// The global-shortcut service: key combinations grabbed for the whole desktop, each with its
// handler. Registered as managed state (GlobalShortcuts) with no shortcut of its own; the
// application registers its combinations later. Grabs need X11; under Wayland every
// registration fails and the rest of the application runs as usual.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "shell/accelerator.h"
#include "shell/application.h"
#include "shell/x11_key_grabber.h"

namespace tavel::shell {

enum class ShortcutState { kPressed, kReleased };

// Thread-safe. Lives until the process ends; registrations are never undone.
class GlobalShortcuts {
 public:
  // Called on the service's listener thread, with the service's table lock held, for every press
  // and release of its combination (a held key repeats both).
  using Handler = std::function<void(const KeyCombination& shortcut, ShortcutState state)>;

  // Connects to the X11 display when GTK runs on one. Main thread, after GTK is up.
  GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // Grabs `shortcut` for the whole desktop and keeps `handler` for it; waits for the grab's
  // outcome. Fails when there is no X11 display, the combination is registered already, the
  // keyboard lacks the key, or another program holds the combination.
  Result<Unit, std::string> register_shortcut(const KeyCombination& shortcut, Handler handler);

 private:
  struct Entry {
    GrabbedKey key;
    KeyCombination shortcut;
    Handler handler;
  };

  void dispatch(GrabbedKey key, bool pressed);

  std::mutex table_mutex_;
  std::unordered_map<std::uint64_t, Entry> table_;  // by KeyCombination::id()
  std::unique_ptr<X11KeyGrabber> grabber_;          // null without X11; last, as it calls back
};

std::unique_ptr<Service> global_shortcut_service();

}  // namespace tavel::shell
