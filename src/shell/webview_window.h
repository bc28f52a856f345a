// The application's window: a GTK window holding one webview that shows the page of its
// WindowSpec. Navigation is kept to the application's own origin, new windows are refused, and
// of the webview's permission requests only the page's own clipboard access is granted.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "shell/app_manifest.h"
#include "shell/application.h"

namespace tavel::shell {

struct WebviewOptions {
  WebKitWebContext* context;
  WebKitUserContentManager* content_manager;
  bool automation;  // the view may be driven by WebKitWebDriver
};

// Main thread only. Lives until the process ends.
class WebviewWindow {
 public:
  // Creates and shows the window; the page is not loaded yet. `on_destroyed` runs once the
  // window is gone (closed by the user, or its page asked to close).
  WebviewWindow(const WindowSpec& spec, std::string_view icon_rgba, const WebviewOptions& options,
                std::function<void()> on_destroyed);
  WebviewWindow(const WebviewWindow&) = delete;
  WebviewWindow& operator=(const WebviewWindow&) = delete;

  WebKitWebView* view() const { return view_; }
  bool alive() const { return window_ != nullptr; }

  void load_page();
  // Ignored once the window is gone.
  void apply(WindowRequest request);

 private:
  static void on_destroy(GtkWidget* widget, gpointer self);

  std::string url_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::function<void()> on_destroyed_;
};

}  // namespace tavel::shell
