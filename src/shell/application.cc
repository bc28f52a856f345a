/*
 * Runs the shell. Builder gathers the state, services, hook and command handler in Parts. build()
 * starts GTK, moves these into App::Impl and initialises each service against the new App. run()
 * opens the window, calls the hook, loads the page and enters gtk_main. window_label, guarded by
 * window_mutex, is the one piece of window state read from other threads.
 */
#include "shell/application.h"

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

#include "shell/automation.h"
#include "shell/color_scheme.h"
#include "shell/command_bridge.h"
#include "shell/fault.h"
#include "shell/main_thread.h"
#include "shell/page_scheme.h"
#include "shell/webview_window.h"

namespace tavel::shell {

struct Builder::Parts {
  // Created with the Builder, so registrations can happen before build(). build() then moves this
  // same object into the App.
  std::unique_ptr<ManagedState> state = std::make_unique<ManagedState>();
  std::vector<std::unique_ptr<Service>> services;
  SetupHook setup_hook;
  CommandHandler command_handler;
};

struct App::Impl {
  AppManifest manifest;
  std::unique_ptr<ManagedState> state;
  std::vector<std::unique_ptr<Service>> services;
  SetupHook setup_hook;
  std::unique_ptr<CommandBridge> bridge;
  std::unique_ptr<WebviewWindow> window;  // main thread only

  // The label of the live window, readable from any thread; empty once the window is gone.
  std::mutex window_mutex;
  std::string window_label;

  void open_window();
};

Builder::Builder() : parts_(std::make_unique<Parts>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

ManagedState& Builder::state() { return *parts_->state; }

Builder& Builder::add_service(std::unique_ptr<Service> service) {
  parts_->services.push_back(std::move(service));
  return *this;
}

Builder& Builder::set_setup_hook(SetupHook hook) {
  parts_->setup_hook = std::move(hook);
  return *this;
}

Builder& Builder::set_command_handler(CommandHandler handler) {
  parts_->command_handler = std::move(handler);
  return *this;
}

Result<std::unique_ptr<App>, std::string> Builder::build(AppManifest manifest) {
  // A wrong window count is a wrong program constant, so it is fatal rather than an error result;
  // open_window relies on front().
  if (manifest.windows.size() != 1) fatal("the shell shows exactly one window");
  mark_main_thread();
  // The program name is the identifier, so the window's class and the desktop entry match.
  g_set_prgname(manifest.identifier.c_str());
  g_set_application_name(manifest.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return fail(std::string("cannot open display"));

  auto impl = std::make_unique<App::Impl>();
  impl->manifest = std::move(manifest);
  impl->state = std::move(parts_->state);
  impl->setup_hook = std::move(parts_->setup_hook);
  impl->bridge = std::make_unique<CommandBridge>(std::move(parts_->command_handler));
  auto app = std::make_unique<App>(std::move(impl));
  // If a service fails, the App built so far is dropped with the error, along with the services
  // already initialised.
  for (auto& service : parts_->services) {
    auto started = service->initialize(*app);
    if (!started) return fail(std::move(started.error()));
    app->impl().services.push_back(std::move(service));
  }
  return app;
}

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
App::~App() = default;

ManagedState& App::state() { return *impl_->state; }

const AppManifest& App::manifest() const { return impl_->manifest; }

bool App::post_window_request(std::string_view label, WindowRequest request) {
  {
    std::lock_guard lock(impl_->window_mutex);
    // An empty label means no window is open, so every request fails, including one for an empty
    // `label`.
    if (impl_->window_label.empty() || impl_->window_label != label) return false;
  }
  // The caller does not wait. The request runs later on the main thread, which alone touches
  // `window`.
  post_to_main_thread([impl = impl_.get(), request] { impl->window->apply(request); });
  return true;
}

void App::Impl::open_window() {
  const WindowSpec& spec = manifest.windows.front();
  const bool automation = automation_requested();
  WebKitWebContext* context = webkit_web_context_new();
  register_page_scheme(context, manifest);
  WebKitUserContentManager* content_manager = webkit_user_content_manager_new();
  // The close callback first empties the label under the lock, so new requests are refused, and
  // then it quits the loop.
  window = std::make_unique<WebviewWindow>(
      spec, manifest.window_icon, WebviewOptions{context, content_manager, automation}, [this] {
        {
          std::lock_guard lock(window_mutex);
          window_label.clear();
        }
        gtk_main_quit();
      });
  bridge->attach(content_manager, window->view());
  if (automation) allow_automation(context, window->view(), manifest);
  // The label is published only after the bridge and automation are in place, so no request is
  // accepted for a half-built window.
  std::lock_guard lock(window_mutex);
  window_label = spec.label;
}

void App::run() {
  follow_desktop_color_scheme();
  impl_->open_window();
  // A missing hook is skipped; a failing hook passes its text to fail_start.
  if (impl_->setup_hook) {
    auto setup = impl_->setup_hook(*this);
    if (!setup) fail_start(setup.error());
  }
  // Commands come from the page, so none can arrive before the hook has run.
  impl_->window->load_page();
  // Returns once the window's close callback has called gtk_main_quit.
  gtk_main();
  // Nothing of the application runs after the loop: no destructors, no exit handlers.
  _exit(EXIT_SUCCESS);
}

}  // namespace tavel::shell
