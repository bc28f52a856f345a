#include "tavel/wiped_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace tavel {
namespace {

using namespace std::string_view_literals;
using ForwardKey = std::pair<std::string, std::string>;

std::map<std::string, std::string> contents(const WipedTable& table) {
  std::map<std::string, std::string> all;
  for (const auto& [key, value] : table) {
    EXPECT_TRUE(all.emplace(key, value).second) << "visited twice: " << key;
  }
  return all;
}

std::map<ForwardKey, std::string> contents(const ForwardTable& table) {
  std::map<ForwardKey, std::string> all;
  for (const ForwardEntry& entry : table) {
    EXPECT_TRUE(all.emplace(ForwardKey(entry.label, entry.key), entry.second).second)
        << "visited twice: " << entry.label << ' ' << entry.key;
  }
  return all;
}

TEST(WipedTable, FindsWhatWasAddedAndNothingElse) {
  WipedTable table;
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.find("e1"));
  EXPECT_FALSE(table.contains(""));

  const auto [added, is_new] = table.try_emplace("e1", "alice");
  EXPECT_TRUE(is_new);
  EXPECT_EQ(added.first, "e1");
  EXPECT_EQ(added.second, "alice");
  // A present key keeps its value.
  const auto [kept, is_new_again] = table.try_emplace("e1", "bob");
  EXPECT_FALSE(is_new_again);
  EXPECT_EQ(kept.second, "alice");

  EXPECT_EQ(table.size(), 1u);
  ASSERT_TRUE(table.find("e1"));
  EXPECT_EQ(table.find("e1")->second, "alice");
  EXPECT_TRUE(table.contains("e1"));
  for (std::string_view missing : {"", "e", "e10", "E1", "e1 ", "alice"}) {
    EXPECT_FALSE(table.contains(missing)) << missing;
  }
}

TEST(WipedTable, EmptyTextsAreKeysAndValuesLikeAnyOther) {
  WipedTable table;
  EXPECT_TRUE(table.try_emplace("", "").second);
  EXPECT_TRUE(table.try_emplace("a", "").second);
  EXPECT_TRUE(table.try_emplace("b", "x").second);
  EXPECT_FALSE(table.try_emplace("", "y").second);
  EXPECT_EQ(contents(table), (std::map<std::string, std::string>{{"", ""}, {"a", ""}, {"b", "x"}}));
  EXPECT_EQ(table.text_bytes(), 3u);

  ForwardTable forward;
  EXPECT_TRUE(forward.try_emplace("", "", "").second);
  EXPECT_TRUE(forward.try_emplace("", "a", "").second);
  EXPECT_TRUE(forward.try_emplace("a", "", "").second);
  EXPECT_EQ(forward.size(), 3u);
  EXPECT_TRUE(forward.find("", ""));
  EXPECT_FALSE(forward.find("", "b"));
}

// The two parts of a forward key are compared part by part: no byte a value may hold can make
// two keys one.
TEST(ForwardTable, KeysThatDifferOnlyByWhereTheLabelEnds) {
  ForwardTable table;
  const std::tuple<std::string_view, std::string_view, std::string_view> entries[] = {
      {"AB", "C", "1"},     {"A", "BC", "2"},     {"ABC", "", "3"},     {"", "ABC", "4"},
      {"A", "B\0C"sv, "5"}, {"A\0"sv, "BC", "6"}, {"A", "\0BC"sv, "7"},
  };
  for (const auto& [label, key, value] : entries) {
    EXPECT_TRUE(table.try_emplace(label, key, value).second) << label << '|' << key;
  }
  EXPECT_EQ(table.size(), std::size(entries));
  for (const auto& [label, key, value] : entries) {
    const auto found = table.find(label, key);
    ASSERT_TRUE(found) << label << '|' << key;
    EXPECT_EQ(found->label, label);
    EXPECT_EQ(found->key, key);
    EXPECT_EQ(found->second, value);
  }
  EXPECT_FALSE(table.find("ABC", "C"));
  EXPECT_FALSE(table.find("", ""));
}

// Many random entries, through every growth of the texts and the index, against std::map.
TEST(WipedTable, AgreesWithAMapThroughGrowth) {
  std::mt19937 random(20261214);
  WipedTable table;
  ForwardTable forward;
  std::map<std::string, std::string> expected;
  std::map<ForwardKey, std::string> expected_forward;
  const auto random_text = [&random](std::size_t most) {
    std::string text(random() % (most + 1), ' ');
    for (char& c : text) c = static_cast<char>("ab\0\xff"[random() % 4]);
    return text;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string key = random_text(i % 50 == 0 ? 300 : 7);
    const std::string value = random_text(20);
    // Every other key is hashed ahead by prefetch; the index may grow before the key is used.
    const auto [entry, added] = i % 2 == 0 ? table.try_emplace(key, value)
                                           : table.try_emplace(table.prefetch({key}), value);
    const auto [reference, reference_added] = expected.emplace(key, value);
    ASSERT_EQ(added, reference_added) << i;
    ASSERT_EQ(entry.second, reference->second) << i;

    const std::string label = random_text(3);
    const auto [forward_entry, forward_added] =
        i % 2 == 0 ? forward.try_emplace(label, key, value)
                   : forward.try_emplace(forward.prefetch({label, key}), value);
    const auto [forward_reference, forward_reference_added] =
        expected_forward.emplace(ForwardKey(label, key), value);
    ASSERT_EQ(forward_added, forward_reference_added) << i;
    ASSERT_EQ(forward_entry.second, forward_reference->second) << i;
  }
  EXPECT_EQ(table.size(), expected.size());
  EXPECT_EQ(contents(table), expected);
  EXPECT_EQ(contents(forward), expected_forward);
  for (int i = 0; i < 2000; ++i) {
    const std::string key = random_text(8);
    const auto found = i % 2 == 0 ? table.find(key) : table.find(table.prefetch({key}));
    const auto reference = expected.find(key);
    ASSERT_EQ(found.has_value(), reference != expected.end()) << i;
    if (found) {
      EXPECT_EQ(found->second, reference->second);
    }
  }
}

// Once reserved, adding up to the reserved room moves no text: earlier views stay valid.
TEST(WipedTable, ReservedRoomKeepsTextsInPlace) {
  WipedTable table;
  table.reserve(1000, 1000 * 12);
  const std::string_view first = table.try_emplace("key 0", "value 0").first.second;
  for (int i = 1; i < 1000; ++i) {
    table.try_emplace("key " + std::to_string(i), "v " + std::to_string(i));
  }
  EXPECT_EQ(table.find("key 0")->second.data(), first.data());
  EXPECT_EQ(table.find("key 999")->second, "v 999");
}

// A text added may view the table itself, even when adding it makes the texts grow.
TEST(WipedTable, AddsTextsThatViewTheTableItself) {
  WipedTable table;
  std::string key = "k";
  for (int i = 0; i < 200; ++i) {
    const WipedEntry last = table.try_emplace(key, std::string(i, 'x')).first;
    const WipedEntry copied =
        table.try_emplace(last.second.empty() ? "-" : last.second, last.first).first;
    EXPECT_EQ(copied.second, key) << i;
    key += static_cast<char>('a' + i % 26);
  }
}

// Giving back the reserved room keeps every entry, and the table grows again from there.
TEST(WipedTable, GivingBackSpareRoomKeepsEveryEntry) {
  WipedTable table;
  ForwardTable forward;
  std::map<std::string, std::string> expected;
  std::map<ForwardKey, std::string> expected_forward;
  for (int round = 0; round < 4; ++round) {
    table.reserve(table.size() + 500, table.text_bytes() + 500 * 40);
    forward.reserve(forward.size() + 500, forward.text_bytes() + 500 * 40);
    for (int i = 0; i < 300; ++i) {
      const std::string key = std::to_string(round) + " key " + std::to_string(i * 7 % 250);
      const std::string value = "value " + std::to_string(i);
      table.try_emplace(key, value);
      expected.emplace(key, value);
      forward.try_emplace("LABEL", key, value);
      expected_forward.emplace(ForwardKey("LABEL", key), value);
    }
    const std::size_t bytes = table.text_bytes();
    table.give_back_spare_room();
    forward.give_back_spare_room();
    EXPECT_EQ(table.text_bytes(), bytes);
    EXPECT_EQ(contents(table), expected);
    EXPECT_EQ(contents(forward), expected_forward);
    EXPECT_EQ(table.find(std::to_string(round) + " key 7")->second, "value 1");
  }
  WipedTable empty;
  empty.reserve(10, 100);
  empty.give_back_spare_room();
  EXPECT_TRUE(empty.empty());
  EXPECT_TRUE(empty.try_emplace("e1", "alice").second);
  EXPECT_EQ(empty.find("e1")->second, "alice");
}

// Spare room is given back only where it is worth the copy: more than an eighth of the texts.
TEST(WipedTable, LittleSpareRoomIsKeptInPlace) {
  for (const std::size_t spare : {80, 100}) {
    WipedTable table;
    table.reserve(100, 690 + spare);
    for (int i = 0; i < 100; ++i) table.try_emplace("key " + std::to_string(i), "v");
    ASSERT_EQ(table.text_bytes(), 690u);  // 690 / 8 = 86
    const char* first = table.find("key 0")->second.data();
    table.give_back_spare_room();
    EXPECT_EQ(table.find("key 0")->second.data() == first, spare < 86) << spare;
    EXPECT_EQ(table.find("key 99")->second, "v");
  }
}

TEST(WipedTable, ClearAndMoveLeaveEmptyUsableTables) {
  WipedTable table;
  table.try_emplace("e1", "alice");
  WipedTable moved = std::move(table);
  EXPECT_EQ(moved.find("e1")->second, "alice");
  EXPECT_TRUE(table.empty());  // NOLINT: a moved-from table is empty
  table.try_emplace("e2", "bob");
  EXPECT_EQ(contents(table), (std::map<std::string, std::string>{{"e2", "bob"}}));

  moved = std::move(table);
  EXPECT_EQ(contents(moved), (std::map<std::string, std::string>{{"e2", "bob"}}));
  moved.clear();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.text_bytes(), 0u);
  EXPECT_FALSE(moved.find("e2"));
  EXPECT_TRUE(moved.try_emplace("e2", "carol").second);
  EXPECT_EQ(moved.find("e2")->second, "carol");
}

}  // namespace
}  // namespace tavel
