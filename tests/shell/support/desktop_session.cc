#include "support/desktop_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <wayland-client.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tavel::testing {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr int kFirstDisplay = 100;
constexpr int kLastDisplay = 999;
constexpr int kDisplayAttempts = 20;

bool window_manager_running() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                     &format, &count, &left, &data);
  if (data != nullptr) XFree(data);
  XCloseDisplay(display);
  return count == 1;
}

// The compositor is up once a client can connect and have its first request answered.
bool compositor_running(const std::string& socket) {
  wl_display* display = wl_display_connect(socket.c_str());
  if (display == nullptr) return false;
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_display_disconnect(display);
  return answered;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

DesktopSession::DesktopSession(Desktop desktop) {
  char home_template[] = "/tmp/tavel-desktop-XXXXXX";
  if (mkdtemp(home_template) == nullptr) throw std::runtime_error("mkdtemp failed");
  home_ = home_template;
  for (const char* dir : {"/config", "/data", "/cache", "/runtime"}) {
    std::filesystem::create_directory(home_ + dir);
  }
  chmod((home_ + "/runtime").c_str(), 0700);
  setenv("HOME", home_.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home_ + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home_ + "/cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home_ + "/runtime").c_str(), 1);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // Keeps GTK from starting accessibility daemons that would outlive the test.
  setenv("NO_AT_BRIDGE", "1", 1);

  LinePipe bus_pipe;
  bus_ = std::make_unique<ChildProcess>(
      ChildOptions{.argv = {"dbus-daemon", "--session", "--nofork", "--nopidfile",
                            "--print-address=" + std::to_string(bus_pipe.write_end())}});
  const auto address = bus_pipe.read_line(*bus_, kStartTimeout);
  if (!address) throw std::runtime_error("the session bus did not start");
  bus_address_ = *address;
  setenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.c_str(), 1);

  switch (desktop) {
    case Desktop::kX11:
      start_x_server();
      setenv("DISPLAY", x_display_.c_str(), 1);
      setenv("GDK_BACKEND", "x11", 1);
      start_window_manager();
      break;
    case Desktop::kWayland:
      start_x_server();
      start_compositor("x11-backend.so");
      break;
    case Desktop::kWaylandWithoutSeat:
      start_compositor("headless-backend.so");
      break;
  }
}

void DesktopSession::start_window_manager() {
  window_manager_ = std::make_unique<ChildProcess>(
      ChildOptions{.argv = {"openbox", "--sm-disable"}, .output_file = home_ + "/openbox.log"});
  if (!eventually(window_manager_running, kStartTimeout)) {
    throw std::runtime_error("the window manager did not start: " +
                             file_text(home_ + "/openbox.log"));
  }
}

// Only the compositor sees the X display; the applications see Wayland alone.
void DesktopSession::start_compositor(const std::string& backend) {
  const std::string socket = "wayland-tavel";
  std::vector<std::string> argv = {"weston", "--backend=" + backend, "--socket=" + socket,
                                   "--no-config", "--idle-time=0"};
  if (!x_display_.empty()) {
    argv.insert(argv.end(), {"--use-pixman", "--width=" + std::to_string(kScreenWidth - 200),
                             "--height=" + std::to_string(kScreenHeight - 100)});
  }
  compositor_ = std::make_unique<ChildProcess>(ChildOptions{
      .argv = std::move(argv),
      .env = {{"DISPLAY", x_display_.empty() ? std::nullopt : std::optional(x_display_)}},
      .output_file = home_ + "/weston.log"});
  if (!eventually([&] { return compositor_running(socket); }, kStartTimeout)) {
    throw std::runtime_error("the compositor did not start: " + file_text(home_ + "/weston.log"));
  }
  setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
  setenv("GDK_BACKEND", "wayland", 1);
}

// Each test picks a display number of its own, far from the usual ones: numbers handed out in
// order would go straight back to the next test while the previous server is still leaving,
// and a leaving server removes its socket file.
void DesktopSession::start_x_server() {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> numbers(kFirstDisplay, kLastDisplay);
  for (int attempt = 0; attempt < kDisplayAttempts; ++attempt) {
    const std::string number = std::to_string(numbers(random));
    const std::string display = ":" + number;
    if (std::filesystem::exists("/tmp/.X" + display.substr(1) + "-lock")) continue;
    LinePipe ready;
    x_server_ = std::make_unique<ChildProcess>(ChildOptions{
        // -noreset: the server would otherwise reset whenever its last client leaves, and turn
        // away whoever connects meanwhile. -r: a loaded machine can hold xdotool between a key's
        // press and release past the repeat delay, and the key would then arrive several times.
        .argv = {"Xvfb", display, "-displayfd", std::to_string(ready.write_end()), "-noreset", "-r",
                 "-nolisten", "tcp", "-screen", "0",
                 std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24"},
        .output_file = home_ + "/xvfb.log"});
    if (ready.read_line(*x_server_, kStartTimeout)) {
      x_display_ = display;
      return;
    }
    x_server_.reset();
  }
  throw std::runtime_error("no X server could be started");
}

DesktopSession::~DesktopSession() {
  compositor_.reset();
  window_manager_.reset();
  x_server_.reset();
  bus_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
}

}  // namespace tavel::testing
