#include "shell/fault.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tavel::shell {

void fatal(std::string_view diagnostic) {
  // One write, so the line is not interleaved with other threads' output.
  std::string line(diagnostic);
  line += '\n';
  [[maybe_unused]] const auto written = ::write(STDERR_FILENO, line.data(), line.size());
  std::abort();
}

void fail_start(std::string_view reason) {
  fatal("l'application n'a pas pu démarrer: " + std::string(reason));
}

}  // namespace tavel::shell
