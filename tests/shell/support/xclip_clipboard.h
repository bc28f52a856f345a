// The X desktop's clipboard as another program sees it, through xclip: what the window tests
// and the page bench put on it before a paste.
#pragma once

#include <chrono>
#include <string>

namespace tavel::testing {

// Puts `text` on the clipboard as UTF-8 plain text, the type the webview reads; `scratch_dir`
// receives the file xclip reads it from. xclip takes the clipboard some time after it starts
// and stays its owner until another program takes it: this answers once it holds `text`, false
// when it did not within `timeout`.
bool put_on_x_clipboard(const std::string& text, const std::string& scratch_dir,
                        std::chrono::milliseconds timeout);

}  // namespace tavel::testing
