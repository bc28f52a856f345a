// Readable failure messages for the engine's value types in GoogleTest assertions.
#pragma once

#include <ostream>

#include "tavel/types.h"

namespace tavel {

void PrintTo(const CoreError& error, std::ostream* out);
void PrintTo(const Alert& alert, std::ostream* out);
void PrintTo(const Candidate& candidate, std::ostream* out);

}  // namespace tavel
