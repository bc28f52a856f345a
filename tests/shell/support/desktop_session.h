// A private desktop for the window tests: a session bus, a display server and what it needs, all
// started here and stopped by PID, with a temporary home. This process's environment points at
// them (DISPLAY or WAYLAND_DISPLAY, GDK_BACKEND, DBUS_SESSION_BUS_ADDRESS, HOME and the XDG
// directories), so every program a test starts afterwards runs on this desktop.
//
// The desktops:
// - kX11: Xvfb and openbox.
// - kWayland: weston in a window of its own on a private Xvfb, which gives it a seat with a
//   keyboard and a pointer; xdotool on x_display() types and moves the pointer into weston,
//   which hands the input on to its focused client as a real user's would be.
// - kWaylandWithoutSeat: weston with no screen and no input devices at all.
#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"

namespace tavel::testing {

enum class Desktop { kX11, kWayland, kWaylandWithoutSeat };

class DesktopSession {
 public:
  static constexpr int kScreenWidth = 1600;
  static constexpr int kScreenHeight = 1000;

  explicit DesktopSession(Desktop desktop = Desktop::kX11);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  const std::string& home() const { return home_; }
  const std::string& bus_address() const { return bus_address_; }
  // The X display: the desktop itself, or the one weston's window is on.
  const std::string& x_display() const { return x_display_; }

 private:
  void start_x_server();
  void start_window_manager();
  void start_compositor(const std::string& backend);

  std::string home_;
  std::string bus_address_;
  std::string x_display_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> x_server_;
  std::unique_ptr<ChildProcess> window_manager_;
  std::unique_ptr<ChildProcess> compositor_;
};

}  // namespace tavel::testing
