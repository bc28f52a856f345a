#include "utf16_cursor.h"

#include <algorithm>
#include <cstring>

#include "tavel/text.h"

namespace tavel {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The end of the run of ASCII bytes from `from`, at most `limit`; eight bytes at a time.
std::size_t ascii_run_end(std::string_view text, std::size_t from, std::size_t limit) {
  while (from + sizeof(std::uint64_t) <= limit) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + from, sizeof word);
    if ((word & kHighBits) != 0) break;
    from += sizeof word;
  }
  while (from < limit && static_cast<unsigned char>(text[from]) < 0x80) ++from;
  return from;
}

}  // namespace

std::uint32_t Utf16Cursor::position(std::uint64_t offset) {
  const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(offset, text_.size()));
  while (next_ < limit) {
    // A run of ASCII bytes is one unit per byte: count it without decoding.
    const std::size_t run_end = ascii_run_end(text_, next_, limit);
    units_ += static_cast<std::uint32_t>(run_end - next_);
    next_ = run_end;
    if (next_ == limit) break;
    std::size_t length = 1;
    const std::uint32_t width = decode_utf8(text_, next_, &length) > 0xFFFF ? 2 : 1;
    // An offset inside this character counts the whole character; the walk stays on it, as a
    // later offset may fall inside it too.
    if (next_ + length > offset) return units_ + width;
    next_ += length;
    units_ += width;
  }
  return units_;
}

}  // namespace tavel
