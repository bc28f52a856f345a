/*
 * Turns accelerator text into a KeyCombination. parse_accelerator splits the text at '+' and trims
 * each piece. It looks each piece up, lower-cased, first as a modifier and then as a key, and
 * key_sym tries the letter, digit and F-key patterns before the named-key table. Every lookup is a
 * linear scan of a constant table by exact lower-case name, and errors travel up unchanged as
 * short English strings.
 */
#include "shell/accelerator.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <optional>

#include "tavel/text.h"

namespace tavel::shell {
namespace {

// Several names share one bit: "cmdorctrl", "commandorcontrol" and "ctrl" all give kControl.
struct NamedModifier {
  std::string_view name;  // lower case
  std::uint8_t bit;
};

constexpr NamedModifier kModifiers[] = {
    {"alt", kAlt},
    {"option", kAlt},
    {"ctrl", kControl},
    {"control", kControl},
    {"shift", kShift},
    {"super", kSuper},
    {"cmd", kSuper},
    {"command", kSuper},
    {"cmdorctrl", kControl},
    {"cmdorcontrol", kControl},
    {"commandorctrl", kControl},
    {"commandorcontrol", kControl},
};

// Punctuation keys are listed twice, by word and by the character itself, such as "comma" and ",".
struct NamedKey {
  std::string_view name;  // lower case
  std::uint32_t keysym;
};

// Keys beyond letters, digits and function keys, which follow a rule (below).
constexpr NamedKey kNamedKeys[] = {
    {"up", XK_Up},
    {"arrowup", XK_Up},
    {"down", XK_Down},
    {"arrowdown", XK_Down},
    {"left", XK_Left},
    {"arrowleft", XK_Left},
    {"right", XK_Right},
    {"arrowright", XK_Right},
    {"space", XK_space},
    {"enter", XK_Return},
    {"return", XK_Return},
    {"tab", XK_Tab},
    {"backspace", XK_BackSpace},
    {"delete", XK_Delete},
    {"del", XK_Delete},
    {"escape", XK_Escape},
    {"esc", XK_Escape},
    {"home", XK_Home},
    {"end", XK_End},
    {"pageup", XK_Prior},
    {"pagedown", XK_Next},
    {"insert", XK_Insert},
    {"printscreen", XK_Print},
    {"scrolllock", XK_Scroll_Lock},
    {"numlock", XK_Num_Lock},
    {"capslock", XK_Caps_Lock},
    {"pause", XK_Pause},
    {"backquote", XK_grave},
    {"`", XK_grave},
    {"minus", XK_minus},
    {"-", XK_minus},
    {"equal", XK_equal},
    {"=", XK_equal},
    {"bracketleft", XK_bracketleft},
    {"[", XK_bracketleft},
    {"bracketright", XK_bracketright},
    {"]", XK_bracketright},
    {"backslash", XK_backslash},
    {"\\", XK_backslash},
    {"semicolon", XK_semicolon},
    {";", XK_semicolon},
    {"quote", XK_apostrophe},
    {"'", XK_apostrophe},
    {"comma", XK_comma},
    {",", XK_comma},
    {"period", XK_period},
    {".", XK_period},
    {"slash", XK_slash},
    {"/", XK_slash},
    {"numpad0", XK_KP_0},
    {"numpad1", XK_KP_1},
    {"numpad2", XK_KP_2},
    {"numpad3", XK_KP_3},
    {"numpad4", XK_KP_4},
    {"numpad5", XK_KP_5},
    {"numpad6", XK_KP_6},
    {"numpad7", XK_KP_7},
    {"numpad8", XK_KP_8},
    {"numpad9", XK_KP_9},
    {"numpadadd", XK_KP_Add},
    {"numpadsubtract", XK_KP_Subtract},
    {"numpadmultiply", XK_KP_Multiply},
    {"numpaddivide", XK_KP_Divide},
    {"numpaddecimal", XK_KP_Decimal},
    {"numpadenter", XK_KP_Enter},
    {"numpadequal", XK_KP_Equal},
    {"mediaplaypause", XF86XK_AudioPlay},
    {"mediastop", XF86XK_AudioStop},
    {"mediatracknext", XF86XK_AudioNext},
    {"mediatrackprevious", XF86XK_AudioPrev},
    {"audiovolumeup", XF86XK_AudioRaiseVolume},
    {"audiovolumedown", XF86XK_AudioLowerVolume},
    {"audiovolumemute", XF86XK_AudioMute},
};

// The F-number is added to XK_F1 minus one, so this caps accepted names at "f24".
constexpr int kLastFunctionKey = 24;

// Names are stored lower case, so the caller must lower-case `lower` first.
std::optional<std::uint8_t> modifier_bit(std::string_view lower) {
  for (const auto& modifier : kModifiers) {
    if (modifier.name == lower) return modifier.bit;
  }
  return std::nullopt;
}

// "7" or "digit7", "s" or "keys", "f1" to "f24": one character or a number after a prefix.
std::optional<std::uint32_t> patterned_key(std::string_view lower) {
  // If the prefix is absent, strip returns an empty view, and an empty view never passes `single`.
  // The check then simply falls through.
  auto strip = [&](std::string_view prefix) {
    return lower.starts_with(prefix) ? lower.substr(prefix.size()) : std::string_view();
  };
  auto single = [](std::string_view rest, char first, char last) {
    return rest.size() == 1 && rest[0] >= first && rest[0] <= last;
  };
  // Letters map by their offset from XK_a, so "s" gives XK_a + 18; only lower-case keysyms are
  // produced.
  if (single(lower, 'a', 'z')) return XK_a + (lower[0] - 'a');
  // Here `single` has proved the rest is one character, so lower[3] is the letter after "key":
  // "keys" gives the keysym for s.
  if (single(strip("key"), 'a', 'z')) return XK_a + (lower[3] - 'a');
  if (single(lower, '0', '9')) return XK_0 + (lower[0] - '0');
  if (single(strip("digit"), '0', '9')) return XK_0 + (lower[5] - '0');

  const auto number = strip("f");
  // Accepts one or two digits without a leading zero and refuses "f0", "f01" and "f100". For
  // example, "f12" gives value 12 and XK_F1 + 11.
  if (number.empty() || number.size() > 2 || number[0] == '0') return std::nullopt;
  int value = 0;
  for (const char c : number) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kLastFunctionKey) return std::nullopt;
  return XK_F1 + (value - 1);
}

std::optional<std::uint32_t> key_sym(std::string_view lower) {
  // No table name has the form of a pattern, so trying the patterns first never hides a table
  // entry.
  if (const auto key = patterned_key(lower)) return key;
  for (const auto& key : kNamedKeys) {
    if (key.name == lower) return key.keysym;
  }
  return std::nullopt;
}

Result<std::uint32_t, std::string> parse_key(std::string_view piece) {
  // The piece is lower-cased before the lookup, so "KeyS", "KEYS" and "keys" name the same key.
  if (const auto key = key_sym(ascii_lower(piece))) return *key;
  return fail(std::string("unknown key name"));
}

}  // namespace

Result<KeyCombination, std::string> parse_accelerator(std::string_view text) {
  KeyCombination combination;
  // Without '+', the whole text is a key: it is not trimmed and is never taken as a modifier. So
  // "Shift" alone fails as an unknown key name.
  if (text.find('+') == std::string_view::npos) {
    auto key = parse_key(text);
    if (!key) return fail(std::move(key.error()));
    combination.keysym = key.value();
    return combination;
  }

  bool have_key = false;
  std::size_t start = 0;
  // The `<=` also visits the piece after a trailing '+'. For "Ctrl+" (size 5), the second piece is
  // substr(5, 0), which is empty and fails. After the last piece, start is size + 1, which ends
  // the loop.
  while (start <= text.size()) {
    const auto end = std::min(text.find('+', start), text.size());
    const auto piece = trim_unicode_white_space(text.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) return fail(std::string("empty piece"));
    // Any piece after the key fails, even a modifier name, so "S+Ctrl" is refused here.
    if (have_key) return fail(std::string("piece after the key"));
    // A repeated modifier sets the same bit again and is not an error.
    if (const auto bit = modifier_bit(ascii_lower(piece))) {
      combination.modifiers |= *bit;
      continue;
    }
    auto key = parse_key(piece);
    if (!key) return fail(std::move(key.error()));
    combination.keysym = key.value();
    have_key = true;
  }
  // Reached only by text made of modifiers alone, such as "Ctrl+Shift".
  if (!have_key) return fail(std::string("no key"));
  return combination;
}

}  // namespace tavel::shell
