/*
 * Walks the text one decoded sequence at a time and re-encodes each one, so that invalid bytes
 * come out as U+FFFD.
 */
#include "settings/lossy_utf8.h"

#include "tavel/text.h"

namespace tavel {

std::string lossy_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    append_utf8(decode_utf8(text, pos, &length), out);
    pos += length;
  }
  return out;
}

}  // namespace tavel
