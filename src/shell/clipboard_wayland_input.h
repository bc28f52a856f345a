// What the Wayland clipboard needs to know of the seat's input: the serial of the latest input
// event the application received, and whether it holds the keyboard focus.
//
// A compositor takes a new selection only with a serial newer than the current selection's
// (weston, and mutter by its code, ignore an older one without a word), and some only from the
// client that holds the keyboard focus (mutter). GTK keeps its own serial private, so the
// clipboard listens to the seat's keyboard and pointer itself, through objects of its own that
// receive the same events as GTK's.
#pragma once

#include <cstdint>
#include <functional>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;

namespace tavel::shell {

class WaylandInput {
 public:
  // Listens to the keyboard and pointer of `seat` (a proxy on the queue its owner dispatches),
  // each only when `keyboard` / `pointer` says the seat has one: asking a seat for a device it
  // never had is a protocol error. `on_serial` runs after every event that carries a serial.
  WaylandInput(wl_seat* seat, bool keyboard, bool pointer, std::function<void()> on_serial);
  ~WaylandInput();
  WaylandInput(const WaylandInput&) = delete;
  WaylandInput& operator=(const WaylandInput&) = delete;

  // The serial of the latest keyboard or pointer event with one; 0 before any.
  std::uint32_t serial() const { return serial_; }
  // Whether the application's window holds the keyboard focus; always, on a seat without a
  // keyboard, where there is no such focus to hold.
  bool focused() const { return keyboard_ == nullptr || focused_; }

 private:
  friend struct WaylandInputEvents;
  void saw(std::uint32_t serial);

  wl_keyboard* keyboard_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  std::function<void()> on_serial_;
  std::uint32_t serial_ = 0;
  bool focused_ = false;
};

// Whether serial `a` was handed out after serial `b`, across the counter's wrap-around.
inline bool serial_after(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(a - b) > 0;
}

}  // namespace tavel::shell
