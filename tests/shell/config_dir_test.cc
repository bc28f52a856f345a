/*
 * Tests how user_config_dir picks the configuration directory and how settings_path builds the
 * settings file path. XDG_CONFIG_HOME is used only when it is absolute. Otherwise HOME plus
 * "/.config" is used when HOME is set and not empty, and the user database home is the last
 * fallback. settings_path joins its parts as plain strings.
 */
#include "startup/config_dir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tavel {
namespace {

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
 public:
  // The old value is saved before the change so the destructor can restore it; an empty optional
  // unsets the variable.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The user database home, the last fallback when HOME is empty or unset.
std::string user_database_home() { return getpwuid(getuid())->pw_dir; }

TEST(UserConfigDir, FollowsXdgThenHomeThenUserDatabase) {
  const struct {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
  } cases[] = {
      {"/xdg/config", "/home/u", "/xdg/config"},
      {"/", "/home/u", "/"},
      {"relative/config", "/home/u", "/home/u/.config"},
      {"", "/home/u", "/home/u/.config"},
      {std::nullopt, "/home/u/", "/home/u/.config"},
      {std::nullopt, "/", "/.config"},
      {std::nullopt, "", user_database_home() + "/.config"},
      {"~/config", std::nullopt, user_database_home() + "/.config"},
  };
  // Each case gets fresh ScopedEnv objects, which are restored at the end of the iteration, so no
  // case sees another case's variables.
  for (const auto& test : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", test.xdg);
    ScopedEnv home("HOME", test.home);
    const auto dir = user_config_dir();
    ASSERT_TRUE(dir.ok()) << test.expected;
    EXPECT_EQ(dir.value(), test.expected);
  }
}

TEST(SettingsPath, JoinsWithoutNormalising) {
  EXPECT_EQ(settings_path("/home/u/.config", "fr.tavel.tessavel"),
            "/home/u/.config/fr.tavel.tessavel/settings.toml");
  EXPECT_EQ(settings_path("/xdg/", "id"), "/xdg/id/settings.toml");
  // No dot segments are removed and no slashes are collapsed; only a separating slash is left out
  // because the directory already ends with one.
  EXPECT_EQ(settings_path("/a/../b//", "id"), "/a/../b//id/settings.toml");
}

}  // namespace
}  // namespace tavel
