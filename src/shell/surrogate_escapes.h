// The page's strings are UTF-16 and may hold unpaired surrogates (a string cut between the two
// halves of an emoji, or sent on purpose), which UTF-8 cannot carry. JSON.stringify writes each
// as an escape such as \ud800, which strict JSON readers refuse.
#pragma once

#include <string>
#include <string_view>

namespace tavel::shell {

// `json` with every \u escape of an unpaired surrogate replaced by \ufffd, the replacement
// character, as the web platform reads a string it converts to UTF-8; a high surrogate escape
// directly followed by a low one is a pair and stays. The UTF-16 length of every string is kept,
// so offsets the page counts in it still hold. Everything else is copied unchanged. `json` is
// JSON text: every backslash in it begins an escape inside a string.
std::string replace_unpaired_surrogate_escapes(std::string_view json);

}  // namespace tavel::shell
