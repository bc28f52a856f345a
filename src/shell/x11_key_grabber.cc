/*
 * Grabs desktop-wide key combinations on a second X connection to GTK's display, and reports their
 * presses and releases from a detached listener thread. grab() queues a task, wakes the listener
 * through an eventfd and waits on a promise, so every Xlib call on that connection runs on the
 * listener. The error handler installed by connect() records that connection's errors in an
 * atomic, which grab_now() checks after a sync.
 */
#include "shell/x11_key_grabber.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/accelerator.h"
#include "shell/fault.h"

namespace tavel::shell {
namespace {

// The error trap. Grabbing a combination another client holds fails asynchronously with
// BadAccess; Xlib's default handler would end the process. Errors of our connection are
// recorded here; any other connection's go on to the handler that was there before (GTK's).
Display* trapped_display = nullptr;
XErrorHandler previous_handler = nullptr;
std::atomic<int> trapped_error{0};

int trap_error(Display* display, XErrorEvent* event) {
  if (display == trapped_display) {
    trapped_error = event->error_code;
    return 0;
  }
  return previous_handler != nullptr ? previous_handler(display, event) : 0;
}

unsigned x_modifiers(std::uint8_t modifiers) {
  unsigned mask = 0;
  if (modifiers & kAlt) mask |= Mod1Mask;
  if (modifiers & kControl) mask |= ControlMask;
  if (modifiers & kShift) mask |= ShiftMask;
  if (modifiers & kSuper) mask |= Mod4Mask;
  return mask;
}

// Events keep only these bits, so Caps Lock and Num Lock are dropped and the reported key equals
// the GrabbedKey that grab() returned.
constexpr unsigned kUsedModifiers = Mod1Mask | ControlMask | ShiftMask | Mod4Mask;

// Scans the eight modifier rows for Num Lock's keycode: found in row 4, it gives 1u << 4, which is
// Mod2Mask. The result is zero when no key produces Num Lock.
unsigned num_lock_mask(Display* display) {
  const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned mask = 0;
  for (int modifier = 0; modifier < 8 && num_lock != 0; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      if (map->modifiermap[modifier * map->max_keypermod + i] == num_lock) mask = 1u << modifier;
    }
  }
  XFreeModifiermap(map);
  return mask;
}

class Listener final : public X11KeyGrabber {
 public:
  Listener(Display* display, KeyEvent on_key)
      : display_(display), on_key_(std::move(on_key)), wake_(eventfd(0, EFD_CLOEXEC)) {
    if (wake_ < 0) fatal("cannot create the shortcut listener's event descriptor");
    std::thread([this] { listen(); }).detach();
  }

  Result<GrabbedKey, std::string> grab(std::uint32_t keysym, std::uint8_t modifiers) override {
    std::promise<Result<GrabbedKey, std::string>> answer;
    // The task refers to locals; the future below waits for it, so they outlive it.
    submit([&] { answer.set_value(grab_now(keysym, x_modifiers(modifiers))); });
    return answer.get_future().get();
  }

 private:
  void submit(std::function<void()> task) {
    {
      std::lock_guard lock(tasks_mutex_);
      tasks_.push_back(std::move(task));
    }
    const std::uint64_t one = 1;
    // Raising the eventfd counter makes the descriptor readable, which ends the listener's poll.
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
  }

  // Listener thread from here on: the only user of display_.
  void listen() {
    for (;;) {
      // Xlib may already hold events read off the socket, which poll would not report, so the
      // queue is drained before waiting.
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress || event.type == KeyRelease) {
          const GrabbedKey key{event.xkey.keycode, event.xkey.state & kUsedModifiers};
          on_key_(key, event.type == KeyPress);
        }
      }
      pollfd watched[] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_, POLLIN, 0}};
      if (poll(watched, 2, -1) <= 0) continue;  // interrupted by a signal
      if (watched[1].revents & POLLIN) run_tasks();
    }
  }

  void run_tasks() {
    std::uint64_t count = 0;
    // The read resets the counter, so several submits are served by one pass.
    [[maybe_unused]] const auto got = read(wake_, &count, sizeof count);
    std::deque<std::function<void()>> tasks;
    {
      std::lock_guard lock(tasks_mutex_);
      // Tasks run outside the lock, so submit() never waits behind a running grab.
      tasks.swap(tasks_);
    }
    for (auto& task : tasks) task();
  }

  Result<GrabbedKey, std::string> grab_now(std::uint32_t keysym, unsigned modifiers) {
    const KeyCode keycode = XKeysymToKeycode(display_, keysym);
    if (keycode == 0) return fail(std::string("the keyboard has no such key"));
    const unsigned num_lock = num_lock_mask(display_);
    // One grab per lock state: with Num Lock on Mod2, Ctrl+Alt makes four grabs, adding none,
    // Lock, Mod2 and Mod2|Lock.
    std::vector<unsigned> variants = {0, LockMask};
    if (num_lock != 0) variants.insert(variants.end(), {num_lock, num_lock | LockMask});

    const Window root = DefaultRootWindow(display_);
    trapped_error = 0;
    for (const unsigned variant : variants) {
      XGrabKey(display_, keycode, modifiers | variant, root, False, GrabModeAsync, GrabModeAsync);
    }
    // BadAccess arrives asynchronously; XSync waits until the server has answered every grab, so
    // the trap has seen any error before it is checked.
    XSync(display_, False);
    if (const int error = trapped_error.exchange(0)) {
      // Undoes every variant, including any that succeeded, then discards the errors these ungrabs
      // raise.
      for (const unsigned variant : variants) {
        XUngrabKey(display_, keycode, modifiers | variant, root);
      }
      XSync(display_, False);
      trapped_error = 0;
      return fail("the combination is held by another client (X error " + std::to_string(error) +
                  ")");
    }
    return GrabbedKey{keycode, modifiers};
  }

  Display* display_;
  KeyEvent on_key_;
  int wake_;
  std::mutex tasks_mutex_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace

std::unique_ptr<X11KeyGrabber> X11KeyGrabber::connect(KeyEvent on_key) {
  GdkDisplay* gdk_display = gdk_display_get_default();
  if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) return nullptr;
  if (trapped_display != nullptr) fatal("one X11 key grabber per process");
  Display* display = XOpenDisplay(DisplayString(gdk_x11_display_get_xdisplay(gdk_display)));
  if (display == nullptr) return nullptr;
  // Set before the handler is installed, so this connection's errors are trapped from the start;
  // it also blocks a second grabber.
  trapped_display = display;
  previous_handler = XSetErrorHandler(trap_error);
  return std::make_unique<Listener>(display, std::move(on_key));
}

}  // namespace tavel::shell
