/*
 * Inspects windows on the X display named by DISPLAY through the window manager's EWMH properties.
 * The constructor installs record_error as Xlib's error handler, so a failing request stores its
 * code in last_error instead of ending the process; can_grab_key relies on this. cardinal_property
 * reads one 32-bit item at a given index, and list properties are walked by raising that index
 * until it answers nullopt.
 */
#include "support/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>
#include <vector>

#include "support/child_process.h"

namespace tavel::testing {
namespace {

int last_error = 0;

int record_error(Display*, XErrorEvent* event) {
  last_error = event->error_code;
  return 0;
}

}  // namespace

X11Desktop::X11Desktop() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) throw std::runtime_error("cannot open the test display");
  XSetErrorHandler(record_error);
}

X11Desktop::~X11Desktop() { XCloseDisplay(display_); }

std::string X11Desktop::string_property(XWindow window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, so up to 4096 bytes are read; only 8-bit data becomes text,
  // and anything else answers empty.
  XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, 1024, False,
                     AnyPropertyType, &type, &format, &count, &left, &data);
  std::string text = data != nullptr && format == 8
                         ? std::string(reinterpret_cast<char*>(data), count)
                         : std::string();
  if (data != nullptr) XFree(data);
  return text;
}

std::optional<long> X11Desktop::cardinal_property(XWindow window, const char* name, long index) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // Offset and length count 32-bit units, so index i reads the i-th item alone, and Xlib returns
  // 32-bit items as longs. A missing property or an index past the end yields count 0 and so
  // nullopt.
  XGetWindowProperty(display_, window, XInternAtom(display_, name, False), index, 1, False,
                     AnyPropertyType, &type, &format, &count, &left, &data);
  std::optional<long> value;
  if (data != nullptr && format == 32 && count == 1) value = reinterpret_cast<long*>(data)[0];
  if (data != nullptr) XFree(data);
  return value;
}

std::optional<XWindow> X11Desktop::wait_for_window(pid_t pid, std::string_view title,
                                                   std::chrono::milliseconds timeout) {
  std::optional<Window> found;
  eventually(
      [&] {
        // Walks _NET_CLIENT_LIST one item at a time, with nullopt marking its end; a window must
        // match both the PID and the title.
        for (long i = 0;; ++i) {
          const auto client = cardinal_property(DefaultRootWindow(display_), "_NET_CLIENT_LIST", i);
          if (!client) return false;
          const auto window = static_cast<Window>(*client);
          if (cardinal_property(window, "_NET_WM_PID", 0) == pid && this->title(window) == title) {
            found = window;
            return true;
          }
        }
      },
      timeout);
  return found;
}

WindowGeometry X11Desktop::geometry(XWindow window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  Window child = None;
  // The size comes from the attributes; XTranslateCoordinates maps the window's own (0, 0) to root
  // coordinates to give the position.
  WindowGeometry geometry{0, 0, attributes.width, attributes.height};
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &geometry.x,
                        &geometry.y, &child);
  return geometry;
}

std::optional<std::pair<int, int>> X11Desktop::minimum_size(XWindow window) {
  XSizeHints hints;
  long supplied = 0;
  if (!XGetWMNormalHints(display_, window, &hints, &supplied) || !(hints.flags & PMinSize)) {
    return std::nullopt;
  }
  return std::pair(hints.min_width, hints.min_height);
}

std::optional<std::pair<int, int>> X11Desktop::icon_size(XWindow window) {
  // _NET_WM_ICON starts with the first icon's width and height, followed by its pixels.
  const auto width = cardinal_property(window, "_NET_WM_ICON", 0);
  const auto height = cardinal_property(window, "_NET_WM_ICON", 1);
  if (!width || !height) return std::nullopt;
  return std::pair(static_cast<int>(*width), static_cast<int>(*height));
}

std::string X11Desktop::title(XWindow window) { return string_property(window, "_NET_WM_NAME"); }

bool X11Desktop::hidden(XWindow window) {
  const auto hidden_atom = static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False));
  for (long i = 0;; ++i) {
    const auto state = cardinal_property(window, "_NET_WM_STATE", i);
    if (!state) return false;
    if (*state == hidden_atom) return true;
  }
}

XWindow X11Desktop::active_window() {
  return static_cast<XWindow>(
      cardinal_property(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", 0).value_or(None));
}

void X11Desktop::close(XWindow window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = 2;  // from a pager or tool
  // Sent to the root window with the substructure masks, so the window manager receives the
  // request and closes the window itself.
  XSendEvent(display_, DefaultRootWindow(display_), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display_);
}

bool X11Desktop::can_grab_key(const char* key, unsigned modifiers) {
  // The public modifier constants equal X's masks, so modifiers goes to XGrabKey unchanged.
  static_assert(kShift == ShiftMask && kControl == ControlMask && kAlt == Mod1Mask);
  const KeyCode keycode = XKeysymToKeycode(display_, XStringToKeysym(key));
  const Window root = DefaultRootWindow(display_);
  last_error = 0;
  XGrabKey(display_, keycode, modifiers, root, False, GrabModeAsync, GrabModeAsync);
  // The grab's error arrives asynchronously, and XSync waits until it has been handled. For
  // example, BadAccess comes back when another client already grabs that key with those modifiers,
  // and it leaves last_error nonzero.
  XSync(display_, False);
  const bool grabbed = last_error == 0;
  // The test grab is released so it does not hold the key away from the application.
  XUngrabKey(display_, keycode, modifiers, root);
  XSync(display_, False);
  return grabbed;
}

}  // namespace tavel::testing
