// Faults end the process: an expectation that does not hold is reported once on the standard
// error stream and the process aborts, with no unwinding and no clean-up.
#pragma once

#include <string_view>

namespace tavel::shell {

[[noreturn]] void fatal(std::string_view diagnostic);

// A start that cannot go on: "l'application n'a pas pu démarrer: <reason>", then the abort.
[[noreturn]] void fail_start(std::string_view reason);

}  // namespace tavel::shell
