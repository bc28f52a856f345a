// An allocator that overwrites every block with zero bytes before releasing it, for containers
// whose elements carry bytes of the session's texts (a trie's edge bytes, for instance). With it a
// std::vector is wiped whatever releases its storage: growth, shrinking, clearing by assignment,
// destruction.
#pragma once

#include <cstddef>
#include <new>

#include "tavel/wiped_string.h"

namespace tavel {

template <typename T>
struct WipingAllocator {
  using value_type = T;

  WipingAllocator() noexcept = default;
  template <typename U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT: rebinding converts

  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

  T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T))); }
  void deallocate(T* block, std::size_t count) noexcept {
    wipe_bytes(block, count * sizeof(T));
    ::operator delete(block, count * sizeof(T));
  }

  template <typename U>
  friend bool operator==(const WipingAllocator&, const WipingAllocator<U>&) noexcept {
    return true;
  }
};

}  // namespace tavel
