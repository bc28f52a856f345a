// The substitutes of a reverse table as a compressed byte trie, so that restore finds, at a
// position of a text, the longest substitute that starts there by reading the text once along one
// path, whatever the number of substitutes and however many share their first bytes.
//
// The trie holds no text of its own: a node names an entry of the table whose substitute spells
// the node's path, and the bytes along an edge are read from that entry. It keeps one byte per
// edge (the byte that chooses the edge), so its storage is wiped before it is released, like the
// table's. Each substitute adds at most one node and two edges.
//
// The trie follows a table that only grows: `update` adds the entries added since its last call.
// A table cleared or replaced needs a trie cleared or replaced with it (a session's mapping holds
// both and is renewed whole); a table smaller than what the trie has seen makes `update` start
// afresh.
//
// Movable, not copyable. Not thread-safe: `update` changes the trie.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tavel/wiped_table.h"
#include "tavel/wiping_allocator.h"

namespace tavel {

class SubstituteTrie {
 public:
  // A substitute that starts a text: its entry in the table and its length in bytes.
  struct Match {
    std::size_t entry = 0;
    std::size_t length = 0;  // 0: no substitute starts the text
  };

  SubstituteTrie();
  // A moved-from trie is empty.
  SubstituteTrie(SubstituteTrie&& other) noexcept;
  SubstituteTrie& operator=(SubstituteTrie&& other) noexcept;
  // Wipes the root's children too: which of them are set tells the first bytes of substitutes.
  ~SubstituteTrie();

  // Adds the entries of `table` beyond those seen so far, in order; empty keys are left out.
  // Throws std::bad_alloc (or std::length_error past 2^31 nodes), leaving the trie empty.
  void update(const WipedTable& table);

  // The first position from `from` on where a substitute may start: where the first bytes of
  // one stand (a pair of bytes, then four bytes through a filter that lets a few others by too;
  // the pair alone for a substitute shorter than four bytes and where fewer than four bytes are
  // left), or a byte outside ASCII (the caller reads its character), or else the text's last
  // byte, which opens no pair; the text's end only when `from` is past the last byte or the trie
  // is empty. Most positions of a text start no substitute; this passes them two bytes and a bit
  // test at a time.
  std::size_t next_start(std::string_view text, std::size_t from) const {
    if (pairs_.empty() || from >= text.size()) return text.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::uint64_t* pairs = pairs_.data();
    for (const std::size_t last = text.size() - 1; from < last; ++from) {
      const std::size_t pair = std::size_t{bytes[from]} << 8 | bytes[from + 1];
      if ((pairs[pair / 64] >> (pair % 64) & 1) == 0) continue;
      if (bytes[from] >= 0x80 || from + 4 > text.size() || has_bit(short_pairs_, pair)) return from;
      if (has_bit(quads_, quad_bit(bytes + from))) return from;
    }
    return from;
  }

  // The longest substitute of `table` (the table last given to `update`) that is a byte prefix of
  // `text`; length 0 when none is.
  Match longest_prefix(const WipedTable& table, std::string_view text) const;

  // A substitute that restore replaces: where it starts in the text, its entry and its length.
  struct Found {
    std::size_t start = 0;
    std::size_t entry = 0;
    std::size_t length = 0;  // 0: none is left
  };

  // The next substitute restore replaces in `text` when its scan stands at `from` (the text's
  // start, or the end of the substitute replaced before). The scan visits the characters as a
  // UTF-8 decoder steps through them (an invalid byte is one character, U+FFFD) and takes, at the
  // first one where any starts, the longest substitute of `table` (the table last given to
  // `update`) that starts there. It must also begin with that same character: one that ends
  // inside a multi-byte character is a truncated sequence, which decodes as U+FFFD, so it stands
  // only where the text holds U+FFFD itself.
  Found next_substitute(const WipedTable& table, std::string_view text, std::size_t from) const;

  // Appends `text` to `out` with every substitute that restore replaces in it, scanning from the
  // text's start, written as its original in `table`. Returns how many it replaced.
  std::uint64_t restore(const WipedTable& table, std::string_view text, std::string& out) const;

  // Entries seen so far.
  std::size_t size() const { return seen_; }
  // Bytes of storage held.
  std::size_t memory_bytes() const;

  // Drops every substitute; the storage is wiped and released.
  void clear() noexcept;

 private:
  // A child: kNone, a node number (1, 2, …) or a leaf, the entry number with kLeaf set.
  static constexpr std::uint32_t kNone = 0;
  static constexpr std::uint32_t kLeaf = std::uint32_t{1} << 31;

  // A branching node, or where a substitute ends inside another. Its path is the first `depth`
  // bytes of the substitute of entry `spelling`.
  struct Node {
    std::uint32_t spelling;
    std::uint32_t depth;
    std::uint32_t ends = kNone;  // the entry number plus one of the substitute that ends here
  };
  // The edge from node `parent` (0: free slot) that begins with `byte`.
  struct Edge {
    std::uint32_t parent;
    std::uint32_t child;
    std::uint8_t byte;
  };

  void insert(const WipedTable& table, std::uint32_t entry);
  std::uint32_t add_node(std::uint32_t spelling, std::size_t depth);
  // The child of `parent` (0: the root) along `byte`, or kNone.
  std::uint32_t child(std::uint32_t parent, unsigned char byte) const;
  void set_child(std::uint32_t parent, unsigned char byte, std::uint32_t child);
  std::size_t slot_of(std::uint32_t parent, unsigned char byte) const;
  void fit_edges(std::size_t edges);

  // The root's children by first byte (numbers only, no text).
  std::array<std::uint32_t, 256> root_;
  std::vector<Node, WipingAllocator<Node>> nodes_;  // nodes_[0] stands for the root
  std::vector<Edge, WipingAllocator<Edge>> edges_;  // open addressing; empty before any edge
  using Bits = std::vector<std::uint64_t, WipingAllocator<std::uint64_t>>;
  static bool has_bit(const Bits& bits, std::size_t bit) {
    return (bits[bit / 64] >> (bit % 64) & 1) != 0;
  }
  // Where the first four bytes at `bytes` fall in quads_.
  std::size_t quad_bit(const unsigned char* bytes) const {
    const std::uint32_t quad =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::size_t>(((quad ^ seed_) * 0x9E3779B97F4A7C15ULL) >> (64 - kQuadBits));
  }
  static constexpr int kQuadBits = 16;
  // Bits over the pairs of bytes that begin a substitute (and every pair whose first byte is not
  // ASCII); over the pairs that begin one of three bytes or fewer; and over the hashes of the
  // first four bytes of the others. Empty before any substitute.
  Bits pairs_;
  Bits short_pairs_;
  Bits quads_;
  std::size_t edge_count_ = 0;
  std::uint64_t seed_;
  std::size_t seen_ = 0;
};

}  // namespace tavel
