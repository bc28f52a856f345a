// The hash functor of the session's tables. Every default-constructed instance draws its own key
// (a table keeps the instance it was built with), so each table has its own random seed: values
// crafted to fall into one bucket of one table say nothing about another, and nothing can come to
// rely on an iteration order. Keyed SipHash-1-3 over the key's bytes.
//
// Transparent: a table keyed by texts can be searched with a std::string_view.
//
// The call operators are deliberately not noexcept: libstdc++ then keeps each key's hash in its
// node, so a lookup never hashes the other keys of its bucket again and growth rehashes no key.
// SipHash is too slow to be recomputed that way.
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

  std::size_t operator()(std::string_view text) const {
    return hash_bytes(text.data(), text.size());
  }
  template <typename T, std::size_t N>
  std::size_t operator()(const std::array<T, N>& value) const {
    static_assert(std::is_integral_v<T>, "only arrays of integers are hashed by their bytes");
    return hash_bytes(value.data(), sizeof(value));
  }
  std::size_t operator()(std::uint16_t value) const { return hash_bytes(&value, sizeof(value)); }
  // A pair of texts in one pass: the first one's length, its bytes, then the second's bytes.
  std::size_t operator()(std::string_view first, std::string_view second) const;

 private:
  std::size_t hash_bytes(const void* data, std::size_t size) const noexcept;

  std::uint64_t k0_;
  std::uint64_t k1_;
};

}  // namespace tavel
