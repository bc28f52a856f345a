/*
 * Serves the settings portal's Read method from a thread of its own. The constructor connects to
 * the given bus with its own GMainContext pushed as the thread default, so the object it registers
 * dispatches on_call on that context. It then claims the portal's well-known name, and only after
 * that starts a thread that runs the loop. color_scheme_ is atomic because change writes it from
 * the test's thread while on_call reads it on the loop thread. The destructor stops and joins that
 * thread before it closes the connection, so no call arrives on a closed bus.
 */
#include "support/fake_settings_portal.h"

#include <cstring>
#include <stdexcept>

namespace tavel::testing {
namespace {

constexpr char kInterfaceXml[] = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kInterface[] = "org.freedesktop.portal.Settings";

}  // namespace

FakeSettingsPortal::FakeSettingsPortal(const std::string& bus_address, std::uint32_t color_scheme)
    : color_scheme_(color_scheme),
      context_(g_main_context_new()),
      loop_(g_main_loop_new(context_, FALSE)) {
  // Pushed before connecting and registering, so the connection and the object's calls belong to
  // context_ and not to the global default context; it is popped before the thread takes the
  // context over.
  g_main_context_push_thread_default(context_);
  bus_ = g_dbus_connection_new_for_address_sync(
      bus_address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (bus_ == nullptr) throw std::runtime_error("cannot reach the test bus");
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(bus_, kPath, node->interfaces[0], &vtable, this, nullptr,
                                    nullptr);
  g_dbus_node_info_unref(node);
  // RequestName with flags 0 neither replaces an owner already present nor queues behind one; only
  // a call that gets no reply throws below.
  GVariant* owned = g_dbus_connection_call_sync(
      bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (owned == nullptr) throw std::runtime_error("cannot own the portal's name");
  g_variant_unref(owned);
  g_main_context_pop_thread_default(context_);
  thread_ = std::thread([this] {
    g_main_context_push_thread_default(context_);
    g_main_loop_run(loop_);
    g_main_context_pop_thread_default(context_);
  });
}

FakeSettingsPortal::~FakeSettingsPortal() {
  g_main_loop_quit(loop_);
  thread_.join();
  g_dbus_connection_close_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
  g_main_loop_unref(loop_);
  g_main_context_unref(context_);
}

void FakeSettingsPortal::on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar* method, GVariant* parameters,
                                 GDBusMethodInvocation* invocation, gpointer self) {
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  // &s borrows the strings from parameters without copying them, so they last only as long as
  // parameters does.
  g_variant_get(parameters, "(&s&s)", &name_space, &key);
  // Any other method, namespace or key gets the NotFound error, e.g. a Read of
  // org.freedesktop.appearance accent-color.
  if (std::strcmp(method, "Read") != 0 || std::strcmp(name_space, "org.freedesktop.appearance") ||
      std::strcmp(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "no such setting");
    return;
  }
  // Read answers the value wrapped in one more variant, as the portal's first version does.
  const std::uint32_t scheme = static_cast<FakeSettingsPortal*>(self)->color_scheme_;
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(scheme))));
}

void FakeSettingsPortal::change(std::uint32_t color_scheme) {
  color_scheme_ = color_scheme;
  // A null destination broadcasts the signal to every listener on the bus; its value is a single
  // variant, unlike Read's double wrapping.
  g_dbus_connection_emit_signal(bus_, nullptr, kPath, kInterface, "SettingChanged",
                                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                              g_variant_new_uint32(color_scheme)),
                                nullptr);
  // Flushed so the signal has left before change returns and the test looks for its effect.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

}  // namespace tavel::testing
