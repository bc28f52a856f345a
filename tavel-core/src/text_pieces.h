// A set of pieces of one text, kept for later questions: each piece is a place in the text and is
// found again by its bytes; a piece of a fixed numbered shape may instead be kept as its number.
// Exact: a question is answered yes only for a piece equal to one that was kept.
//
// Pieces are hashed with the set's own SeededHash, the text coming from outside. Most questions
// about pieces that were never kept end at a bit filter, without the keyed hash; the same piece
// kept many times over costs the keyed hash once.
//
// Views the text, which must outlive the set. Not copyable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "tavel/seeded_hash.h"

namespace tavel {

class TextPieces {
 public:
  explicit TextPieces(std::string_view text);
  TextPieces(const TextPieces&) = delete;
  TextPieces& operator=(const TextPieces&) = delete;

  // Keeps [start, end) of the text; a piece that runs past the end of the text is left out.
  void keep(std::size_t start, std::size_t end);
  // Keeps a number standing for a piece; requires key != 0.
  void keep_number(std::uint64_t key);
  // Ends the keeping: builds the filter of the questions. Nothing is kept afterwards.
  void seal();

  // Whether a piece equal to `piece` was kept. Requires seal().
  bool holds(std::string_view piece) const;
  bool holds_number(std::uint64_t key) const;
  bool holds_no_text() const { return text_count_ == 0; }
  bool holds_no_number() const { return number_count_ == 0; }

 private:
  // Where a kept piece starts and its length plus one (0: a free slot), under its keyed hash.
  struct Slot {
    std::uint64_t hash;
    std::size_t start;
    std::size_t length_plus_one;
  };
  // The last piece kept under a quick hash, to skip a piece kept again.
  struct Recent {
    std::size_t start = 0;
    std::size_t length = 0;
  };

  std::size_t slot_of(std::uint64_t hash, std::string_view piece) const;
  std::size_t number_slot(std::uint64_t key) const;
  std::uint64_t quick_hash(std::string_view piece) const;

  std::string_view text_;
  SeededHash hash_;
  std::uint64_t quick_seed_;
  std::uint64_t number_multiplier_;
  // Both tables: open addressing over a power of two, at most half full.
  std::vector<Slot> slots_;
  std::size_t text_count_ = 0;
  std::vector<std::uint64_t> numbers_;  // 0: a free slot
  std::size_t number_count_ = 0;
  std::vector<Recent> recent_;
  std::vector<std::uint64_t> filter_;  // a bit per quick hash of the kept pieces
};

}  // namespace tavel
