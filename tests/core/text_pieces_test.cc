#include "text_pieces.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace tavel {
namespace {

// Pieces kept many times over, past several growths of the tables; questions about pieces kept,
// pieces never kept and pieces of the same length that differ in one byte.
TEST(TextPieces, HoldsExactlyThePiecesAndNumbersKept) {
  std::mt19937 rng(11);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "ab01:."[rng() % 6];
  TextPieces pieces(text);
  std::set<std::string> kept;
  std::set<std::uint64_t> numbers;
  for (int i = 0; i < 30000; ++i) {
    const std::size_t start = rng() % text.size();
    const std::size_t end = start + 1 + rng() % 12;
    pieces.keep(start, end);
    if (end <= text.size()) kept.insert(text.substr(start, end - start));
    const std::uint64_t key = 1 + rng() % 5000;
    pieces.keep_number(key);
    numbers.insert(key);
  }
  pieces.seal();
  std::size_t held = 0;
  for (int i = 0; i < 30000; ++i) {
    const std::size_t start = rng() % text.size();
    std::string piece = text.substr(start, 1 + rng() % 14);
    if (rng() % 2 == 0) piece[rng() % piece.size()] = "ab01:.x"[rng() % 7];
    const bool expected = kept.contains(piece);
    ASSERT_EQ(pieces.holds(piece), expected) << piece;
    held += expected;
    const std::uint64_t key = 1 + rng() % 10000;
    ASSERT_EQ(pieces.holds_number(key), numbers.contains(key)) << key;
  }
  EXPECT_GT(held, 1000u);
}

TEST(TextPieces, AnEmptySetHoldsNothing) {
  TextPieces pieces("some text");
  pieces.keep(5, 20);  // past the end: left out
  pieces.seal();
  EXPECT_TRUE(pieces.holds_no_text());
  EXPECT_TRUE(pieces.holds_no_number());
  EXPECT_FALSE(pieces.holds("text"));
  EXPECT_FALSE(pieces.holds_number(1));
}

}  // namespace
}  // namespace tavel
