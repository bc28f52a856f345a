#include "utf16_cursor.h"

#include "tavel/text.h"

namespace tavel {

std::uint32_t Utf16Cursor::position(std::uint64_t offset) {
  while (next_ < text_.size() && next_ < offset) {
    std::size_t length = 1;
    std::uint32_t width = 1;
    if (static_cast<unsigned char>(text_[next_]) >= 0x80) {
      width = decode_utf8(text_, next_, &length) > 0xFFFF ? 2 : 1;
    }
    // An offset inside this character counts the whole character; the walk stays on it, as a
    // later offset may fall inside it too.
    if (next_ + length > offset) return units_ + width;
    next_ += length;
    units_ += width;
  }
  return units_;
}

}  // namespace tavel
