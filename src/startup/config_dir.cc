/*
 * Resolves the user's configuration directory from the environment or the password database, and
 * builds the settings path from it.
 */
#include "startup/config_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace tavel {
namespace {

std::optional<std::string> non_empty_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::optional<std::string> home_dir() {
  if (auto home = non_empty_env("HOME")) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when it has no limit; 16384 bytes is then used.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry or an empty home directory counts as none.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || *found->pw_dir == '\0') {
    return std::nullopt;
  }
  return std::string(found->pw_dir);
}

std::string join(std::string_view base, std::string_view component) {
  std::string path(base);
  // join("/home/u", ".config") and join("/home/u/", ".config") both give "/home/u/.config".
  if (!path.ends_with('/')) path += '/';
  path += component;
  return path;
}

}  // namespace

Result<std::string, std::string> user_config_dir() {
  // A relative XDG_CONFIG_HOME is ignored, and the home directory is used instead.
  if (auto xdg = non_empty_env("XDG_CONFIG_HOME"); xdg && xdg->front() == '/') {
    return std::move(*xdg);
  }
  if (auto home = home_dir()) return join(*home, ".config");
  return fail(std::string("unknown path"));
}

std::string settings_path(std::string_view config_dir, std::string_view identifier) {
  return join(join(config_dir, identifier), "settings.toml");
}

}  // namespace tavel
