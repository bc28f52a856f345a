// A text that overwrites its storage with zero bytes before releasing it, for the originals and
// substitutes a session holds. The wiping belongs to the type, so every way a text can die (a
// table reset, an entry replaced, the session released, a temporary going out of scope) wipes it;
// no caller has to remember a loop.
//
// Unlike std::string there is no inline (small-string) buffer: a short text inside a std::string
// lives in the object itself and is left behind when that object is moved from or overwritten.
// Here the bytes are always on the heap, a move hands the buffer over, and the capacity is the
// length, so "the whole capacity" is exactly the bytes written.
//
// Immutable once built; copyable (a copy owns and wipes its own buffer). Not thread-safe beyond
// what a const std::string is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavel {

// Overwrites `size` bytes at `data` with zero in a way the optimiser may not drop.
void wipe_bytes(void* data, std::size_t size) noexcept;

class WipedString {
 public:
  WipedString() noexcept = default;
  explicit WipedString(std::string_view text);
  WipedString(const WipedString& other) : WipedString(other.view()) {}
  WipedString(WipedString&& other) noexcept;
  // The previous buffer is wiped and released (copy-and-swap: the old value dies in `other`).
  WipedString& operator=(WipedString other) noexcept;
  ~WipedString();

  std::string_view view() const noexcept { return {data_, size_}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT: a text is a view
  const char* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  // A plain copy for callers that hand the text on (restore output, reveal answer).
  std::string str() const { return std::string(view()); }

  void swap(WipedString& other) noexcept;

  friend bool operator==(const WipedString& a, const WipedString& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const WipedString& a, std::string_view b) noexcept {
    return a.view() == b;
  }

 private:
  char* data_ = nullptr;  // null for the empty text
  std::size_t size_ = 0;  // also the capacity
};

}  // namespace tavel
