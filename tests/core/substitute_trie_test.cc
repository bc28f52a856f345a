#include "tavel/substitute_trie.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

namespace tavel {
namespace {

// The longest key of the table that starts the text, by trying every key.
SubstituteTrie::Match longest_key_starting(const WipedTable& table, std::string_view text) {
  SubstituteTrie::Match best;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view key = table.key_at(i);
    if (!key.empty() && key.size() > best.length && text.starts_with(key)) best = {i, key.size()};
  }
  return best;
}

// Keys over three letters share long prefixes, end inside one another and split edges at every
// depth; the table grows between updates as a session does between restores.
TEST(SubstituteTrie, FindsTheLongestKeyThatStartsATextAsTheTableGrows) {
  std::mt19937 rng(7);
  const auto below = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng);
  };
  const auto word = [&](std::size_t most) {
    std::string out;
    for (std::size_t n = below(most + 1); n > 0; --n) out += "abc"[below(3)];
    return out;
  };
  for (int round = 0; round < 200; ++round) {
    WipedTable table;
    SubstituteTrie trie;
    for (int batch = 0; batch < 5; ++batch) {
      for (std::size_t n = below(30); n > 0; --n) table.try_emplace(word(8), "original");
      trie.update(table);
      ASSERT_EQ(trie.size(), table.size());
      for (int t = 0; t < 30; ++t) {
        const std::string text = word(10);
        const SubstituteTrie::Match expected = longest_key_starting(table, text);
        const SubstituteTrie::Match found = trie.longest_prefix(table, text);
        ASSERT_EQ(found.length, expected.length) << "round " << round << ", text " << text;
        if (expected.length != 0) {
          ASSERT_EQ(found.entry, expected.entry) << text;
        }
      }
    }
  }
}

TEST(SubstituteTrie, StartsAfreshWhenItsTableWasReplaced) {
  WipedTable table;
  table.try_emplace("<PERSON_1>", "Alice");
  table.try_emplace("<PERSON_2>", "Bob");
  SubstituteTrie trie;
  trie.update(table);
  table = WipedTable();
  table.try_emplace("<HOST_1>", "db");
  trie.update(table);
  EXPECT_EQ(trie.longest_prefix(table, "<PERSON_1>").length, 0u);
  EXPECT_EQ(trie.longest_prefix(table, "<HOST_1>").length, 8u);

  SubstituteTrie moved = std::move(trie);
  EXPECT_EQ(moved.longest_prefix(table, "<HOST_1>").length, 8u);
  EXPECT_EQ(trie.size(), 0u);                     // NOLINT: a moved-from trie is empty
  EXPECT_EQ(trie.next_start("<HOST_1>", 0), 8u);  // NOLINT: nothing starts there
}

}  // namespace
}  // namespace tavel
