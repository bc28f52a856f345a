// Desktop-wide key grabs on X11, over a display connection of the grabber's own. One listener
// thread owns that connection: it carries out the grabs and receives the grabbed keys' events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tavel/result.h"

namespace tavel::shell {

// A grabbed key as the X server reports it: key code and X modifier mask.
struct GrabbedKey {
  unsigned keycode = 0;
  unsigned modifiers = 0;

  friend bool operator==(const GrabbedKey&, const GrabbedKey&) = default;
};

// One per process (X's error handler is process-wide). Lives until the process ends.
class X11KeyGrabber {
 public:
  // Called on the listener thread for every press and release of a grabbed key.
  using KeyEvent = std::function<void(GrabbedKey key, bool pressed)>;

  // Connects to the X display GTK uses. nullptr when GTK runs on no X11 display (Wayland).
  // Main thread, once, after GTK is up: installs an error trap for the connection that passes
  // every other connection's errors on to GTK's handler.
  static std::unique_ptr<X11KeyGrabber> connect(KeyEvent on_key);

  virtual ~X11KeyGrabber() = default;

  // Grabs the key of `keysym` with `modifiers` (Modifier bits) on the root window, also with Caps
  // Lock and Num Lock on, so those never stop the combination. Waits for the listener thread.
  // Fails when the keyboard has no such key or another client holds the combination (the grabs
  // made are then undone).
  virtual Result<GrabbedKey, std::string> grab(std::uint32_t keysym, std::uint8_t modifiers) = 0;
};

}  // namespace tavel::shell
