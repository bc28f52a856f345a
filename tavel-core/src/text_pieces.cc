/*
 * Keeps pieces of one text in a linear-probing table keyed by the set's SeededHash, and keeps
 * numbers in a second table placed by multiplicative hashing. Both tables grow through
 * fit_one_more, so each stays at most half full. keep first checks a small direct-mapped cache of
 * recent pieces, so a repeated piece skips the keyed hash. seal drops that cache and builds a bit
 * filter from the quick hash of each kept piece, and holds tests the filter before probing, so
 * holds must come after seal.
 */
#include "text_pieces.h"

#include <string.h>

#include <algorithm>
#include <bit>

namespace tavel {
namespace {

constexpr std::size_t kFirstSlots = 64;
constexpr std::size_t kRecentPieces = 1024;
constexpr std::size_t kFilterBitsPerPiece = 16;

bool same_bytes(std::string_view text, std::size_t at, std::string_view piece) {
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (text[at + i] != piece[i]) return false;
  }
  return true;
}

// Grows an open-addressing table so that one more entry keeps it at most half full; `place`
// puts an old entry back.
template <typename Entry, typename Used, typename Place>
void fit_one_more(std::vector<Entry>& table, std::size_t count, Used used, Place place) {
  // Grows once one more entry would pass half full. At 64 slots and 32 entries, (33)*2=66>64, so
  // the table doubles to 128; an empty table jumps straight to 64 slots.
  if ((count + 1) * 2 <= table.size()) return;
  std::vector<Entry> old(std::max(kFirstSlots, table.size() * 2), Entry{});
  old.swap(table);
  for (const Entry& entry : old) {
    if (used(entry)) place(entry);
  }
}

}  // namespace

// Both the quick seed and the number multiplier are derived from the keyed hash, so they change
// with its seed. The multiplier is forced odd, so multiplying a key by it modulo 2^64 maps
// distinct keys to distinct products.
TextPieces::TextPieces(std::string_view text)
    : text_(text),
      quick_seed_(hash_(std::string_view("quick"))),
      number_multiplier_(hash_(std::string_view("numbers")) | 1),
      recent_(kRecentPieces) {}

void TextPieces::keep(std::size_t start, std::size_t end) {
  if (end > text_.size()) return;
  const std::string_view piece = text_.substr(start, end - start);
  // A direct-mapped cache: a repeat of the last piece seen in this quick-hash bucket returns here,
  // before the keyed hash is computed.
  Recent& recent = recent_[quick_hash(piece) % recent_.size()];
  if (recent.length == piece.size() && same_bytes(text_, recent.start, piece)) return;
  recent = {start, piece.size()};
  fit_one_more(
      slots_, text_count_, [](const Slot& slot) { return slot.length_plus_one != 0; },
      [&](const Slot& slot) {
        slots_[slot_of(slot.hash, text_.substr(slot.start, slot.length_plus_one - 1))] = slot;
      });
  const std::uint64_t hash = hash_(piece);
  Slot& slot = slots_[slot_of(hash, piece)];
  // An equal piece already kept stays under its first place in the text, and the count does not
  // change.
  if (slot.length_plus_one != 0) return;
  slot = {hash, start, piece.size() + 1};
  ++text_count_;
}

void TextPieces::keep_number(std::uint64_t key) {
  fit_one_more(
      numbers_, number_count_, [](std::uint64_t number) { return number != 0; },
      [&](std::uint64_t number) { numbers_[number_slot(number)] = number; });
  std::uint64_t& slot = numbers_[number_slot(key)];
  if (slot != 0) return;
  slot = key;
  ++number_count_;
}

void TextPieces::seal() {
  // The cache serves only keep, so sealing releases its memory.
  recent_ = std::vector<Recent>();
  if (text_count_ == 0) return;
  // Finds the smallest power of two of words that gives at least 16 bits per piece. With 5 pieces,
  // 80 bits are needed, so 2 words (128 bits).
  std::size_t words = 1;
  while (words * 64 < text_count_ * kFilterBitsPerPiece) words *= 2;
  filter_.assign(words, 0);
  for (const Slot& slot : slots_) {
    if (slot.length_plus_one == 0) continue;
    const std::uint64_t bit =
        quick_hash(text_.substr(slot.start, slot.length_plus_one - 1)) % (words * 64);
    filter_[bit / 64] |= std::uint64_t{1} << (bit % 64);
  }
}

bool TextPieces::holds(std::string_view piece) const {
  // This also guards the empty filter: with no text kept, the modulo below would divide by zero.
  if (text_count_ == 0) return false;
  const std::uint64_t bit = quick_hash(piece) % (filter_.size() * 64);
  if ((filter_[bit / 64] >> (bit % 64) & 1) == 0) return false;
  return slots_[slot_of(hash_(piece), piece)].length_plus_one != 0;
}

bool TextPieces::holds_number(std::uint64_t key) const {
  // The count is tested first because, with no numbers kept, the table is empty and number_slot
  // would have no slot to read.
  return number_count_ != 0 && numbers_[number_slot(key)] != 0;
}

std::size_t TextPieces::slot_of(std::uint64_t hash, std::string_view piece) const {
  const std::size_t mask = slots_.size() - 1;
  // Probing always ends because the table is never full. The stored hash and length are compared
  // before any bytes are read.
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.length_plus_one == 0) return at;
    if (slot.hash == hash && slot.length_plus_one == piece.size() + 1 &&
        same_bytes(text_, slot.start, piece)) {
      return at;
    }
  }
}

std::size_t TextPieces::number_slot(std::uint64_t key) const {
  const std::size_t mask = numbers_.size() - 1;
  // Takes the top log2(size) bits of the product. With 64 slots the shift is 58, so probing starts
  // in 0..63.
  const int shift = 64 - std::countr_zero(numbers_.size());
  for (std::size_t at = (key * number_multiplier_) >> shift;; at = (at + 1) & mask) {
    if (numbers_[at] == 0 || numbers_[at] == key) return at;
  }
}

// The first and last eight bytes and the length: cheap, and enough to tell apart the pieces a
// text holds from the questions about others.
std::uint64_t TextPieces::quick_hash(std::string_view piece) const {
  std::uint64_t head = 0;
  std::uint64_t tail = 0;
  // A piece shorter than eight bytes loads the same bytes into head and tail, with the rest zero.
  // An empty piece copies nothing and hashes only the seed and its length 0.
  const std::size_t word = std::min<std::size_t>(sizeof head, piece.size());
  memcpy(&head, piece.data(), word);
  memcpy(&tail, piece.data() + piece.size() - word, word);
  std::uint64_t h = (head ^ quick_seed_) * 0x9E3779B97F4A7C15ULL;
  h ^= (tail + piece.size()) * 0xC2B2AE3D27D4EB4FULL;
  return h ^ (h >> 29);
}

}  // namespace tavel
