// One pass over a text that finds where any of up to 16 classes of byte pairs stands, so that many
// literal searches share the reading of the text instead of each making its own.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tavel {

// The pairs (x, y) with x among `firsts` and y among `seconds`.
struct PairClass {
  std::string_view firsts;
  std::string_view seconds;
};

constexpr std::size_t kMaxPairClasses = 16;

using PairPositions = std::array<std::vector<std::size_t>, kMaxPairClasses>;

class PairSieve {
 public:
  template <std::size_t N>
  explicit PairSieve(const std::array<PairClass, N>& classes) {
    static_assert(N <= kMaxPairClasses);
    for (std::size_t c = 0; c < N; ++c) add(c, classes[c]);
  }

  // For each class, in ascending order, every i where text[i] and text[i + 1] form one of its
  // pairs.
  PairPositions find_all(std::string_view text) const;

 private:
  void add(std::size_t index, const PairClass& pair_class);

  // Bit c: the byte may open (close) a pair of class c.
  std::array<std::uint16_t, 256> first_classes_{};
  std::array<std::uint16_t, 256> second_classes_{};
  // The same per nibble, which a byte shuffle looks up 16 bytes at once: every byte whose two
  // nibbles both carry bit c may belong to class c (the tables above then decide).
  std::array<std::uint16_t, 16> first_low_{};
  std::array<std::uint16_t, 16> first_high_{};
  std::array<std::uint16_t, 16> second_low_{};
  std::array<std::uint16_t, 16> second_high_{};
};

// Calls `accept(i)` for the positions i >= from among ascending `positions`, in order, until it
// returns a position; returns that one, or npos.
template <typename Accept>
std::size_t first_accepted(const std::vector<std::size_t>& positions, std::size_t from,
                           Accept&& accept) {
  for (auto it = std::lower_bound(positions.begin(), positions.end(), from); it != positions.end();
       ++it) {
    if (const std::size_t found = accept(*it); found != std::string_view::npos) return found;
  }
  return std::string_view::npos;
}

}  // namespace tavel
