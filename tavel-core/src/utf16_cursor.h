// Byte offsets of one UTF-8 text as UTF-16 positions, for offsets asked in ascending order.
//
// It answers exactly what a utf16_offsets table would (a byte inside a character counts that
// whole character, an invalid byte one unit, an offset beyond the text the text's whole length),
// but walks the text once in all and holds no table: a run's entities are listed in order, and a
// table would cost four bytes per byte of both texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavel {

class Utf16Cursor {
 public:
  explicit Utf16Cursor(std::string_view text) : text_(text) {}

  // Precondition: `offset` is not below the offset of the previous call.
  std::uint32_t position(std::uint64_t offset);

 private:
  std::string_view text_;
  std::size_t next_ = 0;     // byte offset of the character the walk stands on
  std::uint32_t units_ = 0;  // UTF-16 units before it
};

}  // namespace tavel
