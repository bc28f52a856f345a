// Texts kept once each for the whole process, for records that only view a name.
#pragma once

#include <string>
#include <string_view>

namespace tavel {

// The process's one copy of `text`: equal texts give the same string. It never moves and is never
// freed, so views of it stay valid to the very end, static destruction included. Thread-safe.
const std::string& intern(std::string_view text);

}  // namespace tavel
