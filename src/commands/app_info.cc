/*
 * Returns a constant JSON text built from a string literal.
 */
#include "commands/app_info.h"

namespace tavel {

CommandOutcome app_info_command() {
  return std::string(R"({"app_version":"1.0.0","core_version":"1.0.0"})");
}

}  // namespace tavel
