// The hash functor of the session's tables. Every default-constructed instance draws its own key
// (a table keeps the instance it was built with), so each table has its own random seed: values
// crafted to fall into one bucket of one table say nothing about another, and nothing can come to
// rely on an iteration order. Keyed SipHash-1-3 over the key's bytes.
//
// Transparent: a table keyed by texts can be searched with a std::string_view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace tavel {

class SeededHash {
 public:
  using is_transparent = void;

  SeededHash() noexcept;

  std::size_t operator()(std::string_view text) const noexcept {
    return hash_bytes(text.data(), text.size());
  }
  template <typename T, std::size_t N>
  std::size_t operator()(const std::array<T, N>& value) const noexcept {
    static_assert(std::is_integral_v<T>, "only arrays of integers are hashed by their bytes");
    return hash_bytes(value.data(), sizeof(value));
  }
  std::size_t operator()(std::uint16_t value) const noexcept {
    return hash_bytes(&value, sizeof(value));
  }

 private:
  std::size_t hash_bytes(const void* data, std::size_t size) const noexcept;

  std::uint64_t k0_;
  std::uint64_t k1_;
};

}  // namespace tavel
