/*
 * Compiles fixed patterns and aborts the process on refusal instead of returning an error.
 */
#include "detectors/builtin_pattern.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace tavel {

std::unique_ptr<const Pattern> compile_builtin_pattern(std::string_view name,
                                                       std::string_view pattern) {
  auto compiled = std::make_unique<const Pattern>(pattern);
  if (!compiled->ok()) {
    const std::string message =
        "motif interne invalide: " + std::string(name) + ": " + compiled->error() + "\n";
    // The reason is written before aborting, as abort does not return.
    std::fputs(message.c_str(), stderr);
    std::abort();
  }
  return compiled;
}

}  // namespace tavel
