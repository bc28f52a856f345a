/*
 * Loads the settings file for start-up, falling back to the defaults at each failing step: read,
 * UTF-8 check, TOML parse and validation. Each fallback after the file is found carries a French
 * warning naming that step's error. A settings path that is absent or not a regular file gives the
 * defaults silently.
 */
#include "startup/startup_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "settings/lossy_utf8.h"
#include "settings/settings_toml_reader.h"
#include "tavel/result.h"
#include "tavel/types.h"

namespace tavel {
namespace {

std::string system_error_text(int error) {
  // The strerror text with its number, as in "No such file or directory (os error 2)".
  return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

// The whole file as UTF-8 text, or the reason it cannot be had.
Result<std::string, std::string> read_text(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(system_error_text(errno));
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      return fail(system_error_text(error));
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  // Valid UTF-8 is exactly the text that survives replacing its invalid bytes unchanged.
  if (lossy_utf8(text) != text) return fail(std::string("stream did not contain valid UTF-8"));
  return text;
}

StartupSettings defaults_with(std::string warning) {
  return {default_config(), std::move(warning)};
}

}  // namespace

StartupSettings load_startup_settings(const std::string& path) {
  struct stat metadata {};
  // stat fails for a missing path; a directory at the path also lands here.
  if (stat(path.c_str(), &metadata) != 0 || !S_ISREG(metadata.st_mode)) {
    return {default_config(), std::nullopt};
  }
  auto text = read_text(path);
  if (!text) {
    return defaults_with("réglages illisibles (" + text.error() +
                         ") : valeurs par défaut appliquées");
  }
  auto settings = settings_from_toml(text.value());
  if (!settings) {
    return defaults_with("réglages illisibles (" + settings.error() +
                         ") : valeurs par défaut appliquées");
  }
  if (auto valid = validate_config(settings.value()); !valid) {
    return defaults_with("réglages invalides (" + core_error_text(valid.error()) +
                         ") : valeurs par défaut appliquées");
  }
  // Only a file that reads, parses and validates is used, and it carries no warning.
  return {std::move(settings.value()), std::nullopt};
}

}  // namespace tavel
