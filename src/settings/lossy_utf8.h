// Texts shown to the user that may hold bytes from outside (paths, lines of an imported text).
#pragma once

#include <string>
#include <string_view>

namespace tavel {

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

}  // namespace tavel
