// What the window tests ask the X server and the window manager about the application's window,
// over a connection of the test's own.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

struct _XDisplay;

namespace tavel::testing {

// An X window id; Xlib's own header is kept out of the tests (its macros clash with theirs).
using XWindow = unsigned long;

struct WindowGeometry {
  int x = 0;  // of the client area, in root coordinates
  int y = 0;
  int width = 0;
  int height = 0;
};

class X11Desktop {
 public:
  X11Desktop();  // on $DISPLAY
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // The managed top-level window of `pid` titled `title`, waiting for it to appear.
  std::optional<XWindow> wait_for_window(pid_t pid, std::string_view title,
                                         std::chrono::milliseconds timeout);

  WindowGeometry geometry(XWindow window);
  std::optional<std::pair<int, int>> minimum_size(XWindow window);  // WM_NORMAL_HINTS
  std::optional<std::pair<int, int>> icon_size(XWindow window);     // first _NET_WM_ICON
  std::string title(XWindow window);                                // _NET_WM_NAME
  bool hidden(XWindow window);  // minimised: _NET_WM_STATE_HIDDEN
  XWindow active_window();      // _NET_ACTIVE_WINDOW

  // Asks the window manager to close `window`, as its close button would.
  void close(XWindow window);

  static constexpr unsigned kShift = 1 << 0;    // ShiftMask
  static constexpr unsigned kControl = 1 << 2;  // ControlMask
  static constexpr unsigned kAlt = 1 << 3;      // Mod1Mask

  // Whether this client can grab the key named `key` (an X keysym name) with `modifiers` on the
  // root window, that is, no other client holds that combination. The grab is undone at once.
  bool can_grab_key(const char* key, unsigned modifiers);

 private:
  std::string string_property(XWindow window, const char* name);
  std::optional<long> cardinal_property(XWindow window, const char* name, long index);

  _XDisplay* display_;
};

}  // namespace tavel::testing
