// A stand-in for the desktop settings portal on the test's session bus: answers Read for
// org.freedesktop.appearance color-scheme and emits SettingChanged when told.
#pragma once

#include <gio/gio.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace tavel::testing {

class FakeSettingsPortal {
 public:
  // Owns org.freedesktop.portal.Desktop on the bus at `bus_address`; returns once it does.
  FakeSettingsPortal(const std::string& bus_address, std::uint32_t color_scheme);
  ~FakeSettingsPortal();
  FakeSettingsPortal(const FakeSettingsPortal&) = delete;
  FakeSettingsPortal& operator=(const FakeSettingsPortal&) = delete;

  // 0 no preference, 1 dark, 2 light.
  void change(std::uint32_t color_scheme);

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer self);

  std::atomic<std::uint32_t> color_scheme_;
  GMainContext* context_;
  GMainLoop* loop_;
  GDBusConnection* bus_ = nullptr;
  std::thread thread_;
};

}  // namespace tavel::testing
