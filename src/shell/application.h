// The desktop shell: one window showing the embedded page in a webview, the command bridge between
// the page and the application, managed state, services and the event loop. A thin layer over
// GTK 3 and WebKitGTK; this header carries none of their types.
//
// Use: a Builder takes the services (initialised in the order added), the start-up hook and the
// command handler; build() brings the toolkit up on the calling thread, which becomes the main
// thread; App::run() opens the window, calls the hook once, then serves the page and its commands
// until the window is closed, and ends the process.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "managed_state.h"
#include "responder.h"
#include "shell/app_manifest.h"
#include "tavel/result.h"

namespace tavel::shell {

class App;

// A part of the shell built with the application, such as the clipboard.
class Service {
 public:
  virtual ~Service() = default;
  // Called once on the main thread when the application is built, after the toolkit is up and
  // before the window exists; registers the service's state. An error stops the build.
  virtual Result<Unit, std::string> initialize(App& app) = 0;
};

// Called once on the main thread after the window exists and before any command is served.
// An error text ends the process (a failed start).
using SetupHook = std::function<Result<Unit, std::string>(App& app)>;

// Receives every command call of the page on the main thread, one at a time: the next call is
// handed over only once this one has answered. `args_json` is the JSON text of the arguments
// object ("{}" when the page passed none), well-formed with every string valid UTF-8. A name the
// handler leaves unanswered is refused (see Responder).
using CommandHandler =
    std::function<void(std::string name, std::string args_json, Responder responder)>;

enum class WindowRequest { kShow, kUnminimize, kFocus };

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  // Where services and the application register their state; the built App keeps this same
  // object, so a command handler set here may hold on to it.
  ManagedState& state();

  Builder& add_service(std::unique_ptr<Service> service);
  Builder& set_setup_hook(SetupHook hook);
  Builder& set_command_handler(CommandHandler handler);

  // Initialises the toolkit on the calling thread, then every service in order. Fails with a
  // description when the toolkit cannot start (no display) or a service fails. Called once.
  Result<std::unique_ptr<App>, std::string> build(AppManifest manifest);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The running application. Not copyable; lives until the process ends.
class App {
 public:
  struct Impl;
  explicit App(std::unique_ptr<Impl> impl);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  ManagedState& state();
  const AppManifest& manifest() const;

  // Queues `request` for the window labelled `label` and returns at once; the main loop carries
  // it out. Safe from any thread. False when no such window exists (it is gone, or never was).
  bool post_window_request(std::string_view label, WindowRequest request);

  // Opens the window, calls the start-up hook, serves the page until the window is closed, then
  // ends the process with the loop's exit status. Main thread only.
  [[noreturn]] void run();

  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavel::shell
