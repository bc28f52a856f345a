// Faults end the process: an expectation that does not hold is reported once on the standard
// error stream and the process aborts, with no unwinding and no clean-up.
#pragma once

#include <string_view>

namespace tavel::shell {

[[noreturn]] void fatal(std::string_view diagnostic);

}  // namespace tavel::shell
