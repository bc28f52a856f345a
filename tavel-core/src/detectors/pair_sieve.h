// One pass over a text that finds where any of up to 16 classes of byte pairs stands, so that many
// literal searches share the reading of the text instead of each making its own.
//
// The pass keeps no list of positions, whose length would follow the text's content (a megabyte of
// '-' holds a pair at every position). It works by blocks of 64 positions and keeps for each block
// a fixed record: one 64-bit mask of the positions where a pair of some class starts, and one bit
// per class telling whether the block holds a pair of that class. A search for one class skips the
// blocks without its bit and reads, in the others, the masked positions that belong to its class.
// Any text costs 1/8 byte per byte, plus 1/512 per class, whatever it holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tavel {

// The pairs (x, y) with x among `firsts` and y among `seconds`.
struct PairClass {
  std::string_view firsts;
  std::string_view seconds;
};

constexpr std::size_t kMaxPairClasses = 16;

// Immutable after construction; shared by all threads.
class PairSieve {
 public:
  template <std::size_t N>
  explicit PairSieve(const std::array<PairClass, N>& classes) : class_count_(N) {
    static_assert(N <= kMaxPairClasses);
    for (std::size_t c = 0; c < N; ++c) add(c, classes[c]);
    finish();
  }

  // Block b holds the pairs that start at b * kBlockBytes up to b * kBlockBytes + kBlockBytes - 1.
  static constexpr std::size_t kBlockBytes = 64;

  std::size_t class_count() const { return class_count_; }

  // Sieves `text`: `positions[b]` receives the mask of the positions of block b where a pair of
  // some class starts (bit i: position b * kBlockBytes + i), and bit b % 64 of word
  // c * words + b / 64 of `class_blocks` is set when one of class c does. `positions` holds
  // text.size() / kBlockBytes + 1 words, whatever their values, `class_blocks` class_count() *
  // words zeroed words.
  void sieve(std::string_view text, std::uint64_t* positions, std::size_t words,
             std::uint64_t* class_blocks) const;

  // Whether a pair of class `pair_class` starts at `at`, which must have a byte after it.
  bool holds(std::string_view text, std::size_t at, std::size_t pair_class) const {
    const unsigned classes = first_classes_[static_cast<unsigned char>(text[at])] &
                             second_classes_[static_cast<unsigned char>(text[at + 1])];
    return ((classes >> pair_class) & 1u) != 0;
  }

 private:
  void add(std::size_t index, const PairClass& pair_class);
  // Lays out the nibble tables as the shuffle reads them, once every class is in.
  void finish();

  std::size_t class_count_;
  bool shuffles_ = false;  // the processor has the 32-byte shuffle
  // Bit c: the byte may open (close) a pair of class c.
  std::array<std::uint16_t, 256> first_classes_{};
  std::array<std::uint16_t, 256> second_classes_{};
  // The same per nibble: bit c of first_low_[n] when some opening byte of class c has the low
  // nibble n (pair_sieve.cc says how the shuffle uses them).
  std::array<std::uint16_t, 16> first_low_{};
  std::array<std::uint16_t, 16> first_high_{};
  std::array<std::uint16_t, 16> second_low_{};
  std::array<std::uint16_t, 16> second_high_{};
  // The four nibble tables for the shuffle: for each table and each half of the classes (0-7,
  // 8-15), 32 bytes, the 16 entries' bits of that half repeated in both 16-byte lanes.
  alignas(32) std::array<std::uint8_t, 4 * 2 * 32> shuffle_tables_{};
};

// Where the pairs of a sieve's classes stand in one text, found in one pass on construction.
class SievedText {
 public:
  SievedText(const PairSieve& sieve, std::string_view text);

  // Calls `accept(i)` for the positions i >= from where a pair of `pair_class` starts, in
  // ascending order, until it returns a position; returns that one, or npos.
  template <typename Accept>
  std::size_t first_accepted(std::size_t pair_class, std::size_t from, Accept&& accept) const {
    const std::size_t first_block = from / PairSieve::kBlockBytes;
    for (std::size_t block = next_block(pair_class, first_block); block != std::string_view::npos;
         block = next_block(pair_class, block + 1)) {
      std::uint64_t pairs = positions_[block];
      if (block == first_block) pairs &= ~std::uint64_t{0} << (from % PairSieve::kBlockBytes);
      for (; pairs != 0; pairs &= pairs - 1) {
        const std::size_t at =
            block * PairSieve::kBlockBytes + static_cast<std::size_t>(__builtin_ctzll(pairs));
        if (!sieve_->holds(text_, at, pair_class)) continue;
        if (const std::size_t found = accept(at); found != std::string_view::npos) return found;
      }
    }
    return std::string_view::npos;
  }

 private:
  // The first block at or after `block` that holds a pair of `pair_class`, or npos.
  std::size_t next_block(std::size_t pair_class, std::size_t block) const {
    std::size_t word = block / 64;
    if (word >= words_) return std::string_view::npos;
    const std::uint64_t* bits = class_blocks_.data() + pair_class * words_;
    std::uint64_t pending = bits[word] & (~std::uint64_t{0} << (block % 64));
    while (pending == 0) {
      if (++word == words_) return std::string_view::npos;
      pending = bits[word];
    }
    return word * 64 + static_cast<std::size_t>(__builtin_ctzll(pending));
  }

  const PairSieve* sieve_;
  std::string_view text_;
  std::unique_ptr<std::uint64_t[]> positions_;  // per block
  std::size_t words_;                           // of class_blocks_, per class
  std::vector<std::uint64_t> class_blocks_;     // PairSieve::sieve
};

}  // namespace tavel
