/*
 * Keeps the clipboard informed of the seat's input through keyboard and pointer objects of its
 * own, made from the seat in the constructor and given listeners that point back at the
 * WaylandInput. Every event that carries a serial goes through saw, which stores the serial and
 * then runs the owner's callback. Keyboard enter and leave also set the focus flag before that, so
 * the callback already sees both. The destructor gives each device object back to the compositor.
 */
#include "shell/clipboard_wayland_input.h"

#include <unistd.h>
#include <wayland-client.h>

#include <utility>

namespace tavel::shell {

// The listeners name every event of the interfaces as this build knows them: libwayland calls
// each slot without checking it, so an empty one would end the process on its first event.
// The size checks stop the build when a newer header adds an event.
struct WaylandInputEvents {
  static WaylandInput& input(void* data) { return *static_cast<WaylandInput*>(data); }

  // The keymap file descriptor is handed to this client, which reads no keymap: closing it at once
  // keeps each keyboard object from holding one open.
  static constexpr wl_keyboard_listener kKeyboard = {
      .keymap = [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); },
      .enter =
          [](void* data, wl_keyboard*, uint32_t serial, wl_surface*, wl_array*) {
            // The focus flag is set before saw, so the callback run from saw already finds the
            // window focused.
            input(data).focused_ = true;
            input(data).saw(serial);
          },
      .leave =
          [](void* data, wl_keyboard*, uint32_t serial, wl_surface*) {
            input(data).focused_ = false;
            input(data).saw(serial);
          },
      .key = [](void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t,
                uint32_t) { input(data).saw(serial); },
      .modifiers = [](void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t, uint32_t,
                      uint32_t) { input(data).saw(serial); },
      .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
  };
  static_assert(sizeof(wl_keyboard_listener) == 6 * sizeof(void (*)()));

  // Only enter, leave and button carry a serial; motion, frame and the axis events have none and
  // count for nothing.
  static constexpr wl_pointer_listener kPointer = {
      .enter = [](void* data, wl_pointer*, uint32_t serial, wl_surface*, wl_fixed_t,
                  wl_fixed_t) { input(data).saw(serial); },
      .leave = [](void* data, wl_pointer*, uint32_t serial,
                  wl_surface*) { input(data).saw(serial); },
      .motion = [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {},
      .button = [](void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t,
                   uint32_t) { input(data).saw(serial); },
      .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
      .frame = [](void*, wl_pointer*) {},
      .axis_source = [](void*, wl_pointer*, uint32_t) {},
      .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
      .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
      .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
  };
  static_assert(sizeof(wl_pointer_listener) == 10 * sizeof(void (*)()));
};

WaylandInput::WaylandInput(wl_seat* seat, bool keyboard, bool pointer,
                           std::function<void()> on_serial)
    : on_serial_(std::move(on_serial)) {
  if (keyboard) {
    keyboard_ = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(keyboard_, &WaylandInputEvents::kKeyboard, this);
  }
  if (pointer) {
    pointer_ = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(pointer_, &WaylandInputEvents::kPointer, this);
  }
}

// The release request, where the object's version has it, has the compositor drop its object too;
// an older object can only be destroyed on the client's side.
WaylandInput::~WaylandInput() {
  if (keyboard_ != nullptr) {
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
      wl_keyboard_release(keyboard_);
    } else {
      wl_keyboard_destroy(keyboard_);
    }
  }
  if (pointer_ != nullptr) {
    if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION) {
      wl_pointer_release(pointer_);
    } else {
      wl_pointer_destroy(pointer_);
    }
  }
}

// The serial is stored before the callback runs, so a call to serial() from the callback returns
// this event's serial.
void WaylandInput::saw(std::uint32_t serial) {
  serial_ = serial;
  on_serial_();
}

}  // namespace tavel::shell
