// The shell with a handful of test commands, driven by window_test. Options:
//   --shortcut=TEXT   registers TEXT as the global shortcut at start, as the application does
//   --automation      lets WebKitWebDriver drive the window (read by the shell itself)
//
// Commands: echo (answers its arguments), fail (rejects with args.message), later (answers its
// arguments from another thread after a pause), overlaps (how many calls started while another
// was unanswered), clipboard_write (args.text), clipboard_read, clipboard_clear.
#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "clipboard_service.h"
#include "shell/clipboard.h"
#include "shell/fault.h"
#include "shell/global_shortcut.h"
#include "startup/build_app_manifest.h"
#include "startup/global_shortcut.h"
#include "startup/page_assets.h"

namespace tavel {
namespace {

using nlohmann::json;

constexpr auto kLaterDelay = std::chrono::milliseconds(150);

class TestCommands {
 public:
  explicit TestCommands(ManagedState& state) : state_(state) {}

  void handle(const std::string& name, const std::string& args_json, Responder responder) {
    if (busy_.exchange(true)) ++overlaps_;
    const json args = json::parse(args_json);
    if (name == "later") {
      std::thread([this, args_json, moved = std::move(responder)]() mutable {
        std::this_thread::sleep_for(kLaterDelay);
        busy_ = false;
        moved.ok(args_json);
      }).detach();
      return;
    }
    busy_ = false;
    if (name == "echo") {
      responder.ok(args_json);
    } else if (name == "fail") {
      responder.error(args.at("message").get<std::string>());
    } else if (name == "overlaps") {
      responder.ok(std::to_string(overlaps_.load()));
    } else if (name == "clipboard_write") {
      answer(clipboard().write_text(args.at("text").get<std::string>()), std::move(responder));
    } else if (name == "clipboard_clear") {
      answer(clipboard().clear(), std::move(responder));
    } else if (name == "clipboard_read") {
      // Reading waits for the main loop, so it happens on a thread of its own.
      std::thread([this, moved = std::move(responder)]() mutable {
        auto text = clipboard().read_text();
        text ? moved.ok(json(text.value()).dump()) : moved.error(text.error());
      }).detach();
    }
    // Any other name: the responder goes unanswered and the shell refuses the name.
  }

 private:
  ClipboardService& clipboard() { return *state_.find<ClipboardService>(); }

  static void answer(const Result<Unit, std::string>& outcome, Responder responder) {
    outcome ? responder.ok("null") : responder.error(outcome.error());
  }

  ManagedState& state_;
  std::atomic<bool> busy_{false};
  std::atomic<int> overlaps_{0};
};

}  // namespace
}  // namespace tavel

int main(int argc, char** argv) {
  using namespace tavel;
  std::string shortcut;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--shortcut=")) shortcut = arg.substr(11);
  }

  shell::Builder builder;
  builder.add_service(shell::clipboard_service());
  builder.add_service(shell::global_shortcut_service());
  builder.set_setup_hook([shortcut](shell::App& app) -> Result<Unit, std::string> {
    register_global_shortcut(app, shortcut);
    return Unit{};
  });
  auto* commands = new TestCommands(builder.state());  // lives as long as the process
  builder.set_command_handler([commands](std::string name, std::string args, Responder responder) {
    commands->handle(name, args, std::move(responder));
  });
  auto app = builder.build(build_app_manifest(page_asset_table()));
  if (!app) shell::fatal("test application: " + app.error());
  app.value()->run();
}
