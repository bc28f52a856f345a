// Key combinations of the global-shortcut service and the accelerator text that names them,
// such as "CmdOrCtrl+Shift+S".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tavel/result.h"

namespace tavel::shell {

enum Modifier : std::uint8_t {
  kAlt = 1 << 0,
  kControl = 1 << 1,
  kShift = 1 << 2,
  kSuper = 1 << 3,
};

// A set of modifiers and exactly one key, named by its X11 keysym (the lower-case one for
// letters, so it matches the key whatever the Shift state).
struct KeyCombination {
  std::uint8_t modifiers = 0;  // Modifier bits
  std::uint32_t keysym = 0;

  // Identifies the combination in the service's table.
  std::uint64_t id() const { return (std::uint64_t{modifiers} << 32) | keysym; }

  friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

// Reads an accelerator. A text without "+" names a key alone. Otherwise the text is split at every
// "+", each piece trimmed of white space and compared without regard to case: modifiers first, in
// any order (Alt/Option, Ctrl/Control, Shift, Super/Cmd/Command, and CmdOrCtrl, CmdOrControl,
// CommandOrCtrl, CommandOrControl for Control), then exactly one key. Keys: letters (S or KeyS),
// digits (7 or Digit7), F1 to F24, arrows, the numeric keypad, media keys and the other named
// keys of a keyboard. Fails with a short English description on an empty piece, a piece after
// the key, no key or an unknown key name.
Result<KeyCombination, std::string> parse_accelerator(std::string_view text);

}  // namespace tavel::shell
