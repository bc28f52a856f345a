// The pair sieve must list exactly the positions a byte-by-byte search of each class finds, however
// its pairs fall against the blocks it reads, whatever the bytes around them.
#include "detectors/pair_sieve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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

using Positions = std::array<std::vector<std::size_t>, kMaxPairClasses>;

// Every position of each class, found byte by byte.
Positions plain_positions(std::string_view text) {
  Positions out;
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

// Every position of each class, as one walk over the sieved text finds them.
Positions sieved_positions(const SievedText& sieved) {
  Positions out;
  for (std::size_t c = 0; c < kClasses.size(); ++c) {
    sieved.first_accepted(c, 0, [&](std::size_t at) {
      out[c].push_back(at);
      return std::string_view::npos;
    });
  }
  return out;
}

void expect_same_positions(const PairSieve& sieve, const std::string& text) {
  const Positions expected = plain_positions(text);
  const Positions actual = sieved_positions(SievedText(sieve, text));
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

// Searches from every position, stopping at the n-th position they are offered, find what a search
// of the plain list finds, however the blocks fall.
TEST(PairSieve, SearchesFromAnyPositionFindWhatThePlainListHolds) {
  const PairSieve sieve(kClasses);
  using namespace std::string_literals;
  const std::string alphabet = "AKSaWk_-B\"pzx \xC5\xBF\x84\xE2"s;
  std::mt19937 random(20240611);
  for (int round = 0; round < 300; ++round) {
    std::string text(random() % 400, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const Positions plain = plain_positions(text);
    const SievedText sieved(sieve, text);
    for (std::size_t from = 0; from <= text.size() + 70; from += 1 + random() % 5) {
      const std::size_t c = random() % kClasses.size();
      const std::size_t skip = random() % 3;
      const auto first = std::lower_bound(plain[c].begin(), plain[c].end(), from);
      const std::size_t expected = static_cast<std::size_t>(plain[c].end() - first) > skip
                                       ? *(first + static_cast<std::ptrdiff_t>(skip))
                                       : std::string_view::npos;
      std::size_t offered = 0;
      const std::size_t found = sieved.first_accepted(
          c, from, [&](std::size_t at) { return offered++ == skip ? at : std::string_view::npos; });
      ASSERT_EQ(found, expected) << "class " << c << " from " << from << " "
                                 << testing::PrintToString(text);
    }
  }
}

// A pair at every position, over a megabyte and over a few blocks with a byte left over: every
// one is offered, in order.
TEST(PairSieve, RunsOfPairsAreFoundWhole) {
  const PairSieve sieve(kClasses);
  for (const std::size_t length : {std::size_t{1} << 20, std::size_t{64 * 3 + 1}}) {
    const std::string dashes(length, '-');
    const SievedText sieved(sieve, dashes);
    std::size_t count = 0;
    std::size_t last = 0;
    sieved.first_accepted(14, 0, [&](std::size_t at) {
      EXPECT_EQ(at, count) << length;
      ++count;
      last = at;
      return std::string_view::npos;
    });
    EXPECT_EQ(count, length - 1);
    EXPECT_EQ(last, length - 2);
  }
}

}  // namespace
}  // namespace tavel
