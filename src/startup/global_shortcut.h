// The configured global shortcut: registered once at start, it brings the window "main" to the
// front from anywhere on the desktop. Every failure on this road is silent: a shortcut that does
// not parse or cannot be grabbed is simply absent.
#pragma once

#include <string_view>

#include "shell/application.h"
#include "shell/global_shortcut.h"

namespace tavel {

// Trims `text` (Unicode white space), parses it as an accelerator and registers it with the
// global-shortcut service, with on_global_shortcut as its handler. Blank text registers nothing.
// Main thread; waits for the grab.
void register_global_shortcut(shell::App& app, std::string_view text);

// Posts show, unminimize and focus to the window "main" on a press; nothing on a release or
// when the window is gone. Safe from any thread; does not wait for the requests.
void on_global_shortcut(shell::App& app, const shell::KeyCombination& shortcut,
                        shell::ShortcutState state);

}  // namespace tavel
