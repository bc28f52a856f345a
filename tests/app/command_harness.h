// Drives the command dispatcher exactly as the page does: a command name, its arguments as JSON
// text, and the one answer as JSON text or error text.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"
#include "temp_dir.h"

namespace tavel::test_support {

struct Answer {
  bool handled = false;
  bool ok = false;
  std::string text;  // the JSON result, or the error text (the shell's refusal when unhandled)
};

class CommandHarness {
 public:
  // A state built like the start-up hook does, its settings file under a temporary directory.
  explicit CommandHarness(TavelConfig settings = default_config(),
                          std::optional<std::string> load_warning = std::nullopt);

  Answer call(std::string_view command, std::string_view args_json = "{}");
  // The result text of a command expected to succeed (the test fails otherwise).
  std::string ok(std::string_view command, std::string_view args_json = "{}");
  // The error text of a command expected to fail.
  std::string error(std::string_view command, std::string_view args_json = "{}");

  std::filesystem::path settings_path() const { return dir_.path() / "tessavel" / "settings.toml"; }
  CommandContext& context() { return context_; }
  SharedAppState& state() { return *state_; }

 private:
  TempDir dir_;
  std::unique_ptr<SharedAppState> state_;
  CommandContext context_;
};

}  // namespace tavel::test_support
