// A private desktop for the window tests: a session bus, an X server and a window manager, all
// started here and stopped by PID, with a temporary home. This process's environment points at
// them (DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME and the XDG directories), so every program a test
// starts afterwards runs on this desktop.
#pragma once

#include <memory>
#include <string>

#include "support/child_process.h"

namespace tavel::testing {

class DesktopSession {
 public:
  static constexpr int kScreenWidth = 1600;
  static constexpr int kScreenHeight = 1000;

  DesktopSession();
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  const std::string& home() const { return home_; }
  const std::string& bus_address() const { return bus_address_; }

 private:
  void start_x_server();

  std::string home_;
  std::string bus_address_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> x_server_;
  std::unique_ptr<ChildProcess> window_manager_;
};

}  // namespace tavel::testing
