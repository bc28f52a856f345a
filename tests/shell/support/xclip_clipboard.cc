/*
 * Puts text on the X clipboard by having xclip read it from a scratch file, then reads the
 * clipboard back through xclip with the same target until it returns that exact text or the
 * timeout ends.
 */
#include "support/xclip_clipboard.h"

#include <fstream>

#include "support/child_process.h"

namespace tavel::testing {

bool put_on_x_clipboard(const std::string& text, const std::string& scratch_dir,
                        std::chrono::milliseconds timeout) {
  const std::string file = scratch_dir + "/clipboard.txt";
  const std::string output = scratch_dir + "/xclip.out";
  std::ofstream(file, std::ios::binary) << text;
  // xclip offers one target only, so it is told which.
  const std::string type = "text/plain;charset=utf-8";
  if (!run_tool({"xclip", "-selection", "clipboard", "-t", type, "-i", file}, output, timeout)) {
    return false;
  }
  // The first run only starts xclip, which takes the clipboard some time later, so success is
  // judged by reading back; both runs share one output file.
  return eventually(
      [&] {
        return run_tool({"xclip", "-o", "-selection", "clipboard", "-t", type}, output, timeout) ==
               text;
      },
      timeout);
}

}  // namespace tavel::testing
