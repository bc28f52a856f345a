// The errors the bridge answers before a command body runs. The page shows them in a toast, so
// they are French, short and stable; every one is worded here and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace tavel {

// A required argument key is absent.
std::string missing_argument_error(std::string_view command, std::string_view key);
// An argument is present but cannot be read; `message` is the JSON reader's.
std::string invalid_argument_error(std::string_view command, std::string_view key,
                                   std::string_view message);
// The application state is not registered (start-up did not complete).
std::string state_not_managed_error();

}  // namespace tavel
