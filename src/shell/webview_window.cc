/*
 * Builds a GTK top-level window around a single WebKit view that uses the given web context and
 * content manager, with size and minimum size taken from the window spec and an icon made from raw
 * RGBA. The view's policy and permission handlers keep navigation on the application's origin,
 * refuse new windows, and grant the page nothing but clipboard access. load_page is a separate
 * call after construction, and apply carries out show, unminimize and focus requests. Once GTK
 * destroys the window, both pointers are cleared, later requests do nothing, and the owner's
 * callback runs.
 */
#include "shell/webview_window.h"

#include <gdk/gdkx.h>

#include <cmath>

#include "shell/page_scheme.h"

namespace tavel::shell {
namespace {

constexpr int kIconChannels = 4;

// Logical sizes round to the nearest pixel: 799.5 becomes 800.
int pixels(double logical) { return static_cast<int>(std::lround(logical)); }

void set_icon(GtkWindow* window, std::string_view rgba) {
  // The bytes are not copied, so `rgba` must stay valid while the window keeps the icon; they are
  // read as kWindowIconSize rows of kWindowIconSize pixels, four bytes each.
  GBytes* bytes = g_bytes_new_static(rgba.data(), rgba.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
                                              kWindowIconSize, kWindowIconSize * kIconChannels);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
  g_bytes_unref(bytes);
}

const char* navigation_target(WebKitPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// Navigation stays on the application's pages (a dropped file or a followed link would leave
// them), and the page opens no other window.
gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                       WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      // Returning FALSE leaves the navigation to WebKit's default handling, which loads it; an
      // ignored decision returns TRUE so that nothing else decides it.
      if (is_page_uri(navigation_target(decision))) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    // Other decisions, such as those on responses, keep their default handling.
    default:
      return FALSE;
  }
}

// The page's own clipboard access (settings export and import) is the one permission granted.
gboolean decide_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  // The view's current address is read when each request arrives, so a view that has left the
  // application's pages gets no clipboard access.
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request) && uri != nullptr && is_page_uri(uri)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// The view's "close" signal destroys the GTK window, which in turn runs on_destroy.
void close_window(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

guint32 focus_time(GtkWindow* window) {
  // A real server time lets the window manager's focus-stealing prevention accept the request.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
    return gdk_x11_get_server_time(gdk_window);
  }
  // Without an X11 window, for example under Wayland or before the window is realized, the request
  // carries no server time.
  return GDK_CURRENT_TIME;
}

}  // namespace

WebviewWindow::WebviewWindow(const WindowSpec& spec, std::string_view icon_rgba,
                             const WebviewOptions& options, std::function<void()> on_destroyed)
    : url_(spec.url), on_destroyed_(std::move(on_destroyed)) {
  WebKitSettings* settings = webkit_settings_new();
#ifdef TAVEL_DEVTOOLS
  webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
  // The web context, the content manager and the automation flag are construct-time properties of
  // the view, so they are passed to g_object_new.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options.context,
                                       "user-content-manager", options.content_manager, "settings",
                                       settings, "is-controlled-by-automation",
                                       options.automation ? TRUE : FALSE, nullptr));
  // The view holds the settings from here on, so this reference is dropped.
  g_object_unref(settings);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  g_signal_connect(view_, "permission-request", G_CALLBACK(decide_permission), nullptr);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, spec.title.c_str());
  gtk_window_set_default_size(window_, pixels(spec.width), pixels(spec.height));
  GdkGeometry limits{};
  limits.min_width = pixels(spec.min_width);
  limits.min_height = pixels(spec.min_height);
  // Only the minimum size is given; the mask makes GTK ignore the other zeroed fields.
  gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  if (spec.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  set_icon(window_, icon_rgba);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(view_, "close", G_CALLBACK(close_window), window_);
  // `this` is the signal's user data, so the object must stay alive until the window is destroyed.
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
}

// The window's relative url becomes a tessavel address, which decide_policy lets through.
void WebviewWindow::load_page() { webkit_web_view_load_uri(view_, page_uri(url_).c_str()); }

void WebviewWindow::apply(WindowRequest request) {
  // After the window is destroyed, requests do nothing.
  if (window_ == nullptr) return;
  switch (request) {
    case WindowRequest::kShow:
      gtk_widget_show(GTK_WIDGET(window_));
      break;
    case WindowRequest::kUnminimize:
      gtk_window_deiconify(window_);
      break;
    case WindowRequest::kFocus:
      gtk_window_present_with_time(window_, focus_time(window_));
      break;
  }
}

void WebviewWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebviewWindow*>(self);
  // Both pointers are cleared before the callback runs, so apply does nothing from inside the
  // callback or afterwards.
  window->window_ = nullptr;
  window->view_ = nullptr;
  window->on_destroyed_();
}

}  // namespace tavel::shell
