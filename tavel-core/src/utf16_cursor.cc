#include "utf16_cursor.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "tavel/text.h"

namespace tavel {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t load_word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// The index of the first byte of `word` (in memory order) whose high bit `high` holds.
std::size_t first_high_byte(std::uint64_t high) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(high)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(high)) / 8;
  }
}

// The end of the run of ASCII bytes from `from`, at most `limit`: 32 bytes at a time through long
// runs, then one word at a time, read whole even past `limit` while the text lasts.
std::size_t ascii_run_end(std::string_view text, std::size_t from, std::size_t limit) {
  const char* data = text.data();
  while (from + 4 * sizeof(std::uint64_t) <= limit) {
    const std::uint64_t any = load_word(data + from) | load_word(data + from + 8) |
                              load_word(data + from + 16) | load_word(data + from + 24);
    if ((any & kHighBits) != 0) break;
    from += 4 * sizeof(std::uint64_t);
  }
  while (from < limit && from + sizeof(std::uint64_t) <= text.size()) {
    const std::size_t wanted = std::min(limit - from, sizeof(std::uint64_t));
    const std::uint64_t high = load_word(data + from) & kHighBits;
    if (high != 0 && first_high_byte(high) < wanted) return from + first_high_byte(high);
    from += wanted;
  }
  while (from < limit && static_cast<unsigned char>(data[from]) < 0x80) ++from;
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
