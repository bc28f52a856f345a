// The pair sieve must list exactly the positions a byte-by-byte search of each class finds, however
// its pairs fall against the blocks it reads, whatever the bytes around them.
#include "detectors/pair_sieve.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace tavel {
namespace {

// Classes that share bytes and nibbles, so that the shuffled lookups alias; the last one spans
// bytes from 0x80.
const std::array<PairClass, kMaxPairClasses> kClasses = {{
    {"k", "s"},
    {"kK", "-_"},
    {"A", "3KGIRNS"},
    {"aA", "wW"},
    {"g", "hl"},
    {"_", "pP"},
    {"x", "o"},
    {"zZ", "aA"},
    {"\"", "p"},
    {"m", "_"},
    {"G", "."},
    {"f", "_="},
    {"S", "K"},
    {"y", "J"},
    {"-", "B-"},
    {"\xE2\xC5", "\x84\xBF"},
}};

PairPositions plain_positions(std::string_view text) {
  PairPositions out;
  for (std::size_t c = 0; c < kClasses.size(); ++c) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
      if (kClasses[c].firsts.find(text[i]) != std::string_view::npos &&
          kClasses[c].seconds.find(text[i + 1]) != std::string_view::npos) {
        out[c].push_back(i);
      }
    }
  }
  return out;
}

void expect_same_positions(const PairSieve& sieve, const std::string& text) {
  const PairPositions expected = plain_positions(text);
  const PairPositions actual = sieve.find_all(text);
  for (std::size_t c = 0; c < kClasses.size(); ++c) {
    ASSERT_EQ(actual[c], expected[c]) << "class " << c << " " << testing::PrintToString(text);
  }
}

TEST(PairSieve, PairsAtEveryOffsetOfABlock) {
  const PairSieve sieve(kClasses);
  // Each pair at every position of texts of every length around the block sizes: at the very
  // start, at the end, straddling two blocks, and the first byte alone at the end.
  for (const std::string pair : {"AK", "aW", "k_", "Za", "\"p", "-B", "\xC5\xBF", "kk"}) {
    for (std::size_t length = 1; length <= 100; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'k');
        text.replace(at, std::min(pair.size(), length - at), pair.substr(0, length - at));
        expect_same_positions(sieve, text);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
  expect_same_positions(sieve, "");
  expect_same_positions(sieve, "k-sks-k_s");
}

TEST(PairSieve, RandomTextsOfAliasingBytes) {
  const PairSieve sieve(kClasses);
  // Bytes that the classes hold, that share a nibble with them, and others from 0x80.
  using namespace std::string_literals;
  const std::string alphabet =
      "A3KGIRNSaAwWghl_pk-xoszZ\"m.GfyJBCcQqKkOo/=]}\x7F\x8A\x84\xBF\xC5\xE2\xFF\x00 "s;
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 200, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    expect_same_positions(sieve, text);
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace tavel
