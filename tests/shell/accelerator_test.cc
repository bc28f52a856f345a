/*
 * Tests parse_accelerator on texts it must accept and texts it must refuse. Each accepted text has
 * to give one KeyCombination: a bitmask of modifiers plus one X keysym. Spelling must not matter:
 * case, spaces, the order of modifiers, and aliases of the same modifier all give the same result,
 * which the id test then checks. Refused texts have to give one exact error message each.
 */
#include "shell/accelerator.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace tavel::shell {
namespace {

// One accepted text, with the modifier bits and the keysym it must parse to.
struct Accepted {
  const char* text;
  std::uint8_t modifiers;
  std::uint32_t keysym;
};

TEST(ParseAccelerator, ReadsModifiersInAnyOrderAndOneKey) {
  // Aliases fold into one bit, even when a text repeats them: "Alt+Option+F12" gives kAlt alone. A
  // letter gives the lowercase keysym, so "S" and "KeyS" both give XK_s.
  const Accepted cases[] = {
      {"CmdOrCtrl+Shift+S", kControl | kShift, XK_s},
      {"ctrl + shift + s", kControl | kShift, XK_s},
      {"Shift+Ctrl+S", kControl | kShift, XK_s},
      {"  Control\t+SHIFT+  KeyS ", kControl | kShift, XK_s},
      {"S", 0, XK_s},
      {"Alt+Option+F12", kAlt, XK_F12},
      {"Super+Cmd+Command+Space", kSuper, XK_space},
      {"CommandOrControl+Digit7", kControl, XK_7},
      {"CmdOrControl+CommandOrCtrl+0", kControl, XK_0},
      {"Ctrl+F24", kControl, XK_F24},
      {"Ctrl+ArrowUp", kControl, XK_Up},
      {"Ctrl+Numpad5", kControl, XK_KP_5},
      {"Ctrl+NumpadAdd", kControl, XK_KP_Add},
      {"Alt+MediaPlayPause", kAlt, XF86XK_AudioPlay},
      {"Ctrl+PageDown", kControl, XK_Next},
      {"Ctrl+Esc", kControl, XK_Escape},
      {"Ctrl+Slash", kControl, XK_slash},
      {"Ctrl+-", kControl, XK_minus},
  };
  for (const auto& test : cases) {
    const auto parsed = parse_accelerator(test.text);
    ASSERT_TRUE(parsed.ok()) << test.text << ": " << parsed.error();
    EXPECT_EQ(parsed.value(), (KeyCombination{test.modifiers, test.keysym})) << test.text;
  }
}

// The id depends only on the parsed combination, not on spelling, spaces or alias.
TEST(ParseAccelerator, SameCombinationHasSameId) {
  EXPECT_EQ(parse_accelerator("CmdOrCtrl+Shift+S").value().id(),
            parse_accelerator(" ctrl + shift + s ").value().id());
  EXPECT_NE(parse_accelerator("Ctrl+S").value().id(), parse_accelerator("Shift+S").value().id());
}

TEST(ParseAccelerator, RefusesMalformedTexts) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"Ctrl+S+Shift", "piece after the key"},
      {"Ctrl++S", "empty piece"},
      {"Ctrl+S+", "empty piece"},
      {"+S", "empty piece"},
      {"Ctrl+ +S", "empty piece"},
      {"Ctrl+Shift", "no key"},
      {"Ctrl", "unknown key name"},  // without "+" the text is a key name
      {"Ctrl+Hyper", "unknown key name"},
      {"Ctrl+F0", "unknown key name"},
      {"Ctrl+F25", "unknown key name"},
      {"Ctrl+F01", "unknown key name"},
      {"Ctrl+Key", "unknown key name"},
      {"Ctrl+SS", "unknown key name"},
      {"Ctrl+é", "unknown key name"},
      {"", "unknown key name"},
  };
  for (const auto& test : cases) {
    const auto parsed = parse_accelerator(test.text);
    ASSERT_FALSE(parsed.ok()) << test.text;
    EXPECT_EQ(parsed.error(), test.error) << test.text;
  }
}

}  // namespace
}  // namespace tavel::shell
