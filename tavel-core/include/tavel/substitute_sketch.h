// The bytes of a reverse table's substitutes, summarised as bits, so that a run can tell in a
// few bit tests per substitute of its output that no substitute of the session runs across the
// edges of one: restore then reads each substitute of the output back as itself.
//
// Restore takes the longest substitute that starts where its scan stands. A substitute S that runs
// across an edge of the output, between positions at - 1 and at, holds the two bytes there:
//   - if S starts at at - 1, they are its first two bytes;
//   - if S starts further back, the three bytes from at - 2 on are somewhere in S;
//   - if S begins with a substitute P of the output and runs on past P's end, S holds P's first
//     two bytes, then after P's length its last byte followed by the byte after P.
// The sketch keeps those facts for every substitute: its first two bytes (exactly), every run of
// three bytes in it and every (first two bytes, length of a prefix, last byte of the prefix, next
// byte) (hashed into one set of bits), and the lengths of the substitutes. A test that answers no
// is certain; one that answers yes may be a hashed bit that another substitute set, and the
// caller then looks the substitutes of those lengths up in the table.
//
// Like the substitute trie, it follows a table that only grows: `update` adds the entries added
// since its last call; a table smaller than what the sketch has seen makes it start afresh. The
// bits tell the first bytes of substitutes, so their storage is wiped before it is released.
//
// Movable, not copyable. Not thread-safe: `update` changes the sketch.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tavel/wiped_table.h"
#include "tavel/wiping_allocator.h"

namespace tavel {

class SubstituteSketch {
 public:
  SubstituteSketch() = default;
  // A moved-from sketch is empty.
  SubstituteSketch(SubstituteSketch&& other) noexcept;
  SubstituteSketch& operator=(SubstituteSketch&& other) noexcept;

  // Adds the substitutes (keys) of `table` beyond those seen so far. Throws std::bad_alloc,
  // leaving the sketch empty.
  void update(const WipedTable& table);

  // Whether a substitute may start in text[from, at) and run on past `at`. Requires
  // from < at < text.size(). Asked at every substitute of a run's output: inline.
  bool may_run_into(std::string_view text, std::size_t from, std::size_t at) const {
    if (first_pairs_.empty()) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (has_first_pair(bytes[at - 1], bytes[at])) return true;
    return at - from >= 2 && has_hashed(run_key(bytes[at - 2], bytes[at - 1], bytes[at]));
  }

  // Whether a substitute may begin with `prefix` and go on with `next`. Requires a non-empty
  // prefix.
  bool may_continue(std::string_view prefix, char next) const {
    if (first_pairs_.empty()) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(prefix.data());
    const auto after = static_cast<unsigned char>(next);
    if (prefix.size() == 1) return has_first_pair(bytes[0], after);
    return has_hashed(
        continuation_key(bytes[0], bytes[1], prefix.size(), bytes[prefix.size() - 1], after));
  }

  // Whether a substitute starts with these two bytes; exact.
  bool starts_with_pair(char first, char second) const {
    return !first_pairs_.empty() &&
           has_first_pair(static_cast<unsigned char>(first), static_cast<unsigned char>(second));
  }

  // The distinct lengths of the substitutes, ascending.
  const std::vector<std::size_t>& lengths() const { return lengths_; }

  // Entries seen so far.
  std::size_t size() const { return seen_; }

  // Drops every substitute; the storage is wiped and released.
  void clear() noexcept;

 private:
  using Bits = std::vector<std::uint64_t, WipingAllocator<std::uint64_t>>;

  // Both kinds of hashed keys share one array of bits: a run of three bytes is its bytes under a
  // tag of its own, a continuation packs the first two bytes, the prefix's length (bounded by a
  // mask: a longer prefix shares the bits of a shorter one, which only makes a test say yes more
  // often), its last byte and the next byte. The hash is a multiplication keeping the high bits.
  static constexpr int kHashedBits = 20;
  static constexpr std::uint64_t kRunTag = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kLengthMask = 0xFFFFFF;

  static std::uint64_t run_key(unsigned char a, unsigned char b, unsigned char c) {
    return kRunTag | std::uint64_t{a} << 16 | std::uint64_t{b} << 8 | c;
  }
  static std::uint64_t continuation_key(unsigned char first, unsigned char second,
                                        std::size_t length, unsigned char last,
                                        unsigned char next) {
    return std::uint64_t{first} << 56 | std::uint64_t{second} << 48 |
           (std::uint64_t{length} & kLengthMask) << 16 | std::uint64_t{last} << 8 | next;
  }
  static std::size_t hashed_bit(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kHashedBits));
  }
  static std::size_t pair_bit(unsigned char first, unsigned char second) {
    return std::size_t{first} << 8 | second;
  }
  static bool has_bit(const Bits& bits, std::size_t bit) {
    return (bits[bit / 64] >> (bit % 64) & 1) != 0;
  }
  bool has_first_pair(unsigned char first, unsigned char second) const {
    return has_bit(first_pairs_, pair_bit(first, second));
  }
  bool has_hashed(std::uint64_t key) const { return has_bit(hashed_, hashed_bit(key)); }

  void insert(const WipedTable& table, std::size_t entry);

  // The pairs of bytes that start a substitute: a bit for each of the 65,536 pairs.
  Bits first_pairs_;
  // The runs of three bytes and the continuations after prefixes, hashed.
  Bits hashed_;
  std::vector<std::size_t> lengths_;
  // By a hash of their length and first three bytes, the latest substitutes (entry number plus
  // one, 0: none).
  std::array<std::uint32_t, 1024> recent_{};
  std::size_t seen_ = 0;
};

}  // namespace tavel
