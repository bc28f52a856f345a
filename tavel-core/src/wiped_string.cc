#include "tavel/wiped_string.h"

#include <string.h>

#include <new>
#include <utility>

namespace tavel {

void wipe_bytes(void* data, std::size_t size) noexcept {
  // explicit_bzero is a library call the compiler cannot prove dead, unlike a memset just before
  // a free.
  if (size != 0) explicit_bzero(data, size);
}

WipedString::WipedString(std::string_view text) : size_(text.size()) {
  if (size_ == 0) return;
  data_ = static_cast<char*>(::operator new(size_));
  memcpy(data_, text.data(), size_);
}

WipedString::WipedString(WipedString&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

WipedString& WipedString::operator=(WipedString other) noexcept {
  swap(other);
  return *this;
}

WipedString::~WipedString() {
  if (data_ == nullptr) return;
  wipe_bytes(data_, size_);
  ::operator delete(data_, size_);
}

void WipedString::swap(WipedString& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
}

}  // namespace tavel
