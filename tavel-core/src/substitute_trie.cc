// A path compressed trie (radix tree): every node branches or ends a substitute, so a text is
// compared against an edge's bytes in one memcmp rather than byte by byte through chains of
// single children. A substitute no other continues is a leaf, stored in its parent's edge as its
// entry number, with no node of its own; the nodes are thus only the branch points, and a session
// of millions of entries costs a node per branch point and an edge per entry.
//
// Edges are kept in one open-addressing table keyed by (parent, byte), linear probing over an
// array at most 3/4 full that grows by half its size, not doubling, so that a session of millions
// of entries does not pay for a table up to twice as large as it needs; a hash is mapped onto the
// array by multiplication rather than a mask. The root's children are a plain array, read at every
// position of a restored text. The table's hash is seeded per trie: the bytes come from the
// session's values.
#include "tavel/substitute_trie.h"

#include <string.h>

#include <algorithm>
#include <cassert>
#include <stdexcept>

#include "tavel/seeded_hash.h"
#include "tavel/text.h"
#include "tavel/wiped_string.h"

namespace tavel {
namespace {

constexpr std::size_t kFirstEdgeSlots = 16;

// The most edges a table of `slots` slots holds.
std::size_t edges_held(std::size_t slots) { return slots / 4 * 3; }

std::uint64_t mixed(std::uint32_t parent, unsigned char byte, std::uint64_t seed) {
  return (((std::uint64_t{parent} << 8) | byte) ^ seed) * 0x9E3779B97F4A7C15ULL;
}

// A slot of `slots` for a hash, by its high bits.
std::size_t slot_for(std::uint64_t hash, std::size_t slots) {
  return static_cast<std::size_t>((static_cast<unsigned __int128>(hash) * slots) >> 64);
}

// Whether the n bytes at a and b are the same. Edges are mostly short, and most differ in their
// first bytes: those are compared inline.
bool same_bytes(const char* a, const char* b, std::size_t n) {
  return n == 0 || (a[0] == b[0] && memcmp(a + 1, b + 1, n - 1) == 0);
}

// The length of the common prefix of a and b from `from` on, at most `limit`.
std::size_t common_until(std::string_view a, std::string_view b, std::size_t from,
                         std::size_t limit) {
  while (from < limit && a[from] == b[from]) ++from;
  return from;
}

}  // namespace

SubstituteTrie::SubstituteTrie() : seed_(SeededHash()(std::string_view("trie"))) {
  root_.fill(kNone);
}

SubstituteTrie::SubstituteTrie(SubstituteTrie&& other) noexcept
    : root_(other.root_),
      nodes_(std::move(other.nodes_)),
      edges_(std::move(other.edges_)),
      pairs_(std::move(other.pairs_)),
      short_pairs_(std::move(other.short_pairs_)),
      quads_(std::move(other.quads_)),
      edge_count_(other.edge_count_),
      seed_(other.seed_),
      seen_(other.seen_) {
  other.clear();
}

SubstituteTrie& SubstituteTrie::operator=(SubstituteTrie&& other) noexcept {
  if (this != &other) {
    root_ = other.root_;
    nodes_ = std::move(other.nodes_);
    edges_ = std::move(other.edges_);
    pairs_ = std::move(other.pairs_);
    short_pairs_ = std::move(other.short_pairs_);
    quads_ = std::move(other.quads_);
    edge_count_ = other.edge_count_;
    seed_ = other.seed_;
    seen_ = other.seen_;
    other.clear();
  }
  return *this;
}

SubstituteTrie::~SubstituteTrie() { wipe_bytes(root_.data(), sizeof(root_)); }

void SubstituteTrie::clear() noexcept {
  root_.fill(kNone);
  // Assigning fresh vectors releases (and so wipes) the old storage.
  nodes_ = decltype(nodes_)();
  edges_ = decltype(edges_)();
  pairs_ = Bits();
  short_pairs_ = Bits();
  quads_ = Bits();
  edge_count_ = 0;
  seen_ = 0;
}

void SubstituteTrie::update(const WipedTable& table) {
  if (table.size() < seen_) clear();
  try {
    if (nodes_.empty()) nodes_.push_back({0, 0});
    if (pairs_.empty()) {
      // A byte outside ASCII always stops next_start: the caller steps over its whole character.
      pairs_.assign(256 * 256 / 64, 0);
      std::fill(pairs_.begin() + 0x80 * 256 / 64, pairs_.end(), ~std::uint64_t{0});
      short_pairs_.assign(256 * 256 / 64, 0);
      quads_.assign((std::size_t{1} << kQuadBits) / 64, 0);
    }
    for (; seen_ < table.size(); ++seen_) {
      if (!table.key_at(seen_).empty()) insert(table, static_cast<std::uint32_t>(seen_));
    }
  } catch (...) {
    clear();  // a half-inserted substitute may have left an edge without its node
    throw;
  }
}

SubstituteTrie::Match SubstituteTrie::longest_prefix(const WipedTable& table,
                                                     std::string_view text) const {
  Match best;
  if (text.empty()) return best;
  std::uint32_t next = root_[static_cast<unsigned char>(text[0])];
  // Bytes of the text matched so far, the byte that chose `next` included.
  std::size_t matched = 1;
  while (next != kNone) {
    if (next & kLeaf) {
      const std::size_t entry = next & ~kLeaf;
      const std::string_view substitute = table.key_at(entry);
      if (substitute.size() <= text.size() &&
          memcmp(substitute.data() + matched, text.data() + matched, substitute.size() - matched) ==
              0) {
        best = {entry, substitute.size()};
      }
      return best;
    }
    const Node& node = nodes_[next];
    if (node.depth > text.size()) return best;
    const std::string_view path = table.key_at(node.spelling);
    if (!same_bytes(path.data() + matched, text.data() + matched, node.depth - matched)) {
      return best;
    }
    matched = node.depth;
    if (node.ends != kNone) best = {node.ends - 1, matched};
    if (matched == text.size()) return best;
    next = child(next, static_cast<unsigned char>(text[matched]));
    ++matched;
  }
  return best;
}

SubstituteTrie::Found SubstituteTrie::next_substitute(const WipedTable& table,
                                                      std::string_view text,
                                                      std::size_t from) const {
  constexpr char32_t kReplacementCharacter = 0xFFFD;
  for (std::size_t pos = from; (pos = next_start(text, pos)) < text.size();) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    std::size_t length = 1;
    const char32_t c = byte < 0x80 ? byte : decode_utf8(text, pos, &length);
    const Match match = longest_prefix(table, text.substr(pos));
    if (match.length != 0 && (match.length >= length || c == kReplacementCharacter)) {
      return {pos, match.entry, match.length};
    }
    pos += length;
  }
  return {text.size(), 0, 0};
}

std::uint64_t SubstituteTrie::restore(const WipedTable& table, std::string_view text,
                                      std::string& out) const {
  // The replacements are found first, so that the output grows once to its final length: an
  // answer that restores to more than its length would otherwise move to a block twice as large.
  struct Replacement {
    std::uint64_t at;
    std::uint32_t entry;
    std::uint32_t length;
  };
  std::vector<Replacement> replacements;
  std::size_t restored_length = text.size();
  std::size_t from = 0;
  for (Found found; (found = next_substitute(table, text, from)).length != 0;
       from = found.start + found.length) {
    replacements.push_back({found.start, static_cast<std::uint32_t>(found.entry),
                            static_cast<std::uint32_t>(found.length)});
    restored_length += table[found.entry].second.size();
    restored_length -= found.length;
  }
  out.reserve(out.size() + restored_length);
  std::size_t copied = 0;  // the text before this is in the output
  for (const Replacement& replacement : replacements) {
    out.append(text.substr(copied, replacement.at - copied));
    out.append(table[replacement.entry].second);
    copied = replacement.at + replacement.length;
  }
  out.append(text.substr(copied));
  return replacements.size();
}

std::size_t SubstituteTrie::memory_bytes() const {
  return sizeof(*this) + nodes_.capacity() * sizeof(Node) + edges_.capacity() * sizeof(Edge) +
         (pairs_.capacity() + short_pairs_.capacity() + quads_.capacity()) * sizeof(std::uint64_t);
}

void SubstituteTrie::insert(const WipedTable& table, std::uint32_t entry) {
  const std::string_view substitute = table.key_at(entry);
  const auto set_bit = [](Bits& bits, std::size_t bit) {
    bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
  };
  const std::size_t first = static_cast<unsigned char>(substitute[0]);
  const auto mark_pair = [&](std::size_t second) {
    set_bit(pairs_, first << 8 | second);
    if (substitute.size() < 4) set_bit(short_pairs_, first << 8 | second);
  };
  if (substitute.size() == 1) {
    // Alone it starts a substitute whatever follows.
    for (std::size_t second = 0; second < 256; ++second) mark_pair(second);
  } else {
    mark_pair(static_cast<unsigned char>(substitute[1]));
  }
  if (substitute.size() >= 4) {
    set_bit(quads_, quad_bit(reinterpret_cast<const unsigned char*>(substitute.data())));
  }
  std::uint32_t parent = 0;
  // The bytes of the substitute on the path to `parent`'s child along the next byte, that byte
  // included.
  std::size_t depth = 1;
  for (;;) {
    const auto byte = static_cast<unsigned char>(substitute[depth - 1]);
    const std::uint32_t next = child(parent, byte);
    if (next == kNone) {
      set_child(parent, byte, entry | kLeaf);
      return;
    }
    const bool leaf = next & kLeaf;
    const std::uint32_t spelling = leaf ? next & ~kLeaf : nodes_[next].spelling;
    const std::string_view path = table.key_at(spelling);
    const std::size_t next_depth = leaf ? path.size() : nodes_[next].depth;
    const std::size_t common =
        common_until(substitute, path, depth, std::min(next_depth, substitute.size()));
    if (common < next_depth) {
      // The substitute leaves the edge, or ends, before `next`: a node where they part.
      const std::uint32_t fork = add_node(spelling, common);
      set_child(fork, static_cast<unsigned char>(path[common]), next);
      if (common == substitute.size()) {
        nodes_[fork].ends = entry + 1;
      } else {
        set_child(fork, static_cast<unsigned char>(substitute[common]), entry | kLeaf);
      }
      set_child(parent, byte, fork);
      return;
    }
    // `next`'s whole path starts the substitute; keys are distinct, so a leaf's is shorter.
    if (leaf) {
      assert(path.size() < substitute.size());
      const std::uint32_t node = add_node(spelling, path.size());
      nodes_[node].ends = spelling + 1;
      set_child(node, static_cast<unsigned char>(substitute[path.size()]), entry | kLeaf);
      set_child(parent, byte, node);
      return;
    }
    if (common == substitute.size()) {
      nodes_[next].ends = entry + 1;
      return;
    }
    parent = next;
    depth = common + 1;
  }
}

std::uint32_t SubstituteTrie::add_node(std::uint32_t spelling, std::size_t depth) {
  if (nodes_.size() >= kLeaf) throw std::length_error("too many substitutes in a trie");
  nodes_.push_back({spelling, static_cast<std::uint32_t>(depth)});
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

std::uint32_t SubstituteTrie::child(std::uint32_t parent, unsigned char byte) const {
  if (parent == 0) return root_[byte];
  if (edges_.empty()) return kNone;
  return edges_[slot_of(parent, byte)].child;
}

void SubstituteTrie::set_child(std::uint32_t parent, unsigned char byte, std::uint32_t child) {
  if (parent == 0) {
    root_[byte] = child;
    return;
  }
  fit_edges(edge_count_ + 1);
  Edge& edge = edges_[slot_of(parent, byte)];
  if (edge.parent == 0) {
    edge = {parent, kNone, byte};
    ++edge_count_;
  }
  edge.child = child;
}

std::size_t SubstituteTrie::slot_of(std::uint32_t parent, unsigned char byte) const {
  const std::size_t slots = edges_.size();
  for (std::size_t at = slot_for(mixed(parent, byte, seed_), slots);;
       at = at + 1 == slots ? 0 : at + 1) {
    const Edge& edge = edges_[at];
    if (edge.parent == 0 || (edge.parent == parent && edge.byte == byte)) return at;
  }
}

void SubstituteTrie::fit_edges(std::size_t edges) {
  if (edges <= edges_held(edges_.size())) return;
  std::size_t slots = std::max(kFirstEdgeSlots, edges_.size() + edges_.size() / 2);
  while (edges_held(slots) < edges) slots += slots / 2;
  decltype(edges_) old(slots, Edge{0, kNone, 0});
  old.swap(edges_);
  for (const Edge& edge : old) {
    if (edge.parent != 0) edges_[slot_of(edge.parent, edge.byte)] = edge;
  }
}

}  // namespace tavel
