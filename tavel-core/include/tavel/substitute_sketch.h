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
  // from < at < text.size().
  bool may_run_into(std::string_view text, std::size_t from, std::size_t at) const;

  // Whether a substitute may begin with `prefix` and go on with `next`. Requires a non-empty
  // prefix.
  bool may_continue(std::string_view prefix, char next) const;

  // Whether a substitute starts with these two bytes; exact.
  bool starts_with_pair(char first, char second) const;

  // The distinct lengths of the substitutes, ascending.
  const std::vector<std::size_t>& lengths() const { return lengths_; }

  // Entries seen so far.
  std::size_t size() const { return seen_; }

  // Drops every substitute; the storage is wiped and released.
  void clear() noexcept;

 private:
  using Bits = std::vector<std::uint64_t, WipingAllocator<std::uint64_t>>;

  void insert(const WipedTable& table, std::size_t entry);
  bool has_first_pair(unsigned char first, unsigned char second) const;
  bool has_hashed(std::uint64_t key) const;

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
