#include "shell/color_scheme.h"

#include <gtk/gtk.h>

#include <cstring>

namespace tavel::shell {
namespace {

constexpr char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char kAppearance[] = "org.freedesktop.appearance";
constexpr char kColorScheme[] = "color-scheme";

// The portal's values: 0 no preference, 1 prefer dark, 2 prefer light.
constexpr guint32 kPreferDark = 1;
constexpr guint32 kPreferLight = 2;

struct Watch {
  gboolean theme_prefers_dark = FALSE;  // GTK's own setting before the portal spoke
};

void apply(const Watch& watch, GVariant* value) {
  // Older portals wrap the value in one more variant than newer ones.
  GVariant* inner = g_variant_ref(value);
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  if (g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32)) {
    const guint32 scheme = g_variant_get_uint32(inner);
    const gboolean dark = scheme == kPreferDark    ? TRUE
                          : scheme == kPreferLight ? FALSE
                                                   : watch.theme_prefers_dark;
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  }
  g_variant_unref(inner);
}

void on_setting_changed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                        GVariant* parameters, gpointer data) {
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (std::strcmp(name_space, kAppearance) == 0 && std::strcmp(key, kColorScheme) == 0) {
    apply(*static_cast<Watch*>(data), value);
  }
  g_variant_unref(value);
}

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (reply == nullptr) return;  // no portal: the GTK theme decides
  GVariant* value = g_variant_get_child_value(reply, 0);
  apply(*static_cast<Watch*>(data), value);
  g_variant_unref(value);
  g_variant_unref(reply);
}

}  // namespace

void follow_desktop_color_scheme() {
  auto* watch = new Watch;  // lives as long as the process
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               &watch->theme_prefers_dark, nullptr);
  // Connected here, on the main thread and before the webview exists, rather than by g_bus_get
  // on a worker thread: that thread registers GIO's socket types while the main thread
  // initialises WebKit's classes, and GLib's type system can then deadlock the two (the start
  // hung about once in twenty).
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return;  // no session bus: the GTK theme decides
  // Subscribed before the read, so no change between the two is missed. Both live as long as
  // the process, like the connection.
  g_dbus_connection_signal_subscribe(bus, kPortalName, kSettingsInterface, "SettingChanged",
                                     kPortalPath, kAppearance, G_DBUS_SIGNAL_FLAGS_NONE,
                                     on_setting_changed, watch, nullptr);
  g_dbus_connection_call(bus, kPortalName, kPortalPath, kSettingsInterface, "Read",
                         g_variant_new("(ss)", kAppearance, kColorScheme), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_read, watch);
}

}  // namespace tavel::shell
