#include "startup/global_shortcut.h"

#include "tavel/text.h"

namespace tavel {
namespace {

constexpr std::string_view kMainWindow = "main";

}  // namespace

void register_global_shortcut(shell::App& app, std::string_view text) {
  const std::string_view trimmed = trim_unicode_white_space(text);
  if (trimmed.empty()) return;
  auto* shortcuts = app.state().find<shell::GlobalShortcuts>();
  const auto shortcut = shell::parse_accelerator(trimmed);
  if (shortcuts == nullptr || !shortcut) return;
  // A refused grab (held by another program, no X11) leaves no shortcut and no message.
  (void)shortcuts->register_shortcut(
      shortcut.value(), [&app](const shell::KeyCombination& fired, shell::ShortcutState state) {
        on_global_shortcut(app, fired, state);
      });
}

void on_global_shortcut(shell::App& app, const shell::KeyCombination&, shell::ShortcutState state) {
  if (state != shell::ShortcutState::kPressed) return;
  for (const auto request : {shell::WindowRequest::kShow, shell::WindowRequest::kUnminimize,
                             shell::WindowRequest::kFocus}) {
    if (!app.post_window_request(kMainWindow, request)) return;  // the window is gone
  }
}

}  // namespace tavel
