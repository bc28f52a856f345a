#include "commands/copy_output.h"

#include <pthread.h>

#include <chrono>
#include <system_error>
#include <thread>

namespace tavel {
namespace {

constexpr std::string_view kCopyFailed = "copie impossible : ";

}  // namespace

void clear_clipboard_later(std::shared_ptr<ClipboardService> clipboard, WipedString copied,
                           std::uint64_t seconds) {
  // sleep_for measures on the steady clock and resumes after a signal for the time left.
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  auto current = clipboard->read_text();
  if (current.ok() && current.value() == copied.view()) (void)clipboard->clear();
  if (current.ok()) wipe_bytes(current.value().data(), current.value().capacity());
}

Result<std::uint64_t, std::string> copy_to_clipboard(const ClipboardAccess& clipboard,
                                                     std::string_view text,
                                                     std::uint64_t clear_after_seconds) {
  if (!clipboard.service) return fail(std::string(kCopyFailed) + clipboard.setup_error);
  auto written = clipboard.service->write_text(text);
  if (!written.ok()) return fail(std::string(kCopyFailed) + written.error());
  if (clear_after_seconds == 0) return std::uint64_t{0};
  try {
    std::thread job(clear_clipboard_later, clipboard.service, WipedString(text),
                    clear_after_seconds);
    pthread_setname_np(job.native_handle(), kClearThreadName);
    job.detach();
  } catch (const std::system_error& error) {
    // Without its clearing job the copy would stay on the clipboard indefinitely: take it back
    // rather than leave a secret behind.
    (void)clipboard.service->clear();
    return fail(std::string(kCopyFailed) + "effacement automatique impossible à planifier (" +
                error.what() + ")");
  }
  return clear_after_seconds;
}

}  // namespace tavel
