#include "utf16_cursor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tavel/text.h"

namespace tavel {
namespace {

// The cursor must read, for every ascending run of offsets, what the table reads.
void expect_same_as_table(std::string_view text, const std::vector<std::uint64_t>& offsets) {
  const std::vector<std::uint32_t> table = utf16_offsets(text);
  Utf16Cursor cursor(text);
  for (const std::uint64_t offset : offsets) {
    const std::uint32_t expected = table[offset < table.size() ? offset : table.size() - 1];
    ASSERT_EQ(cursor.position(offset), expected) << "offset " << offset;
  }
}

TEST(Utf16Cursor, ReadsWhatTheTableReads) {
  const std::string texts[] = {
      "", "a\u00e9\U0001F600", "\U0001F600 \u00e9t\u00e9 10.1.2.3 \U0001F600",
      "\xff\xc3 \xe2\x82 \xf0\x9f\x98 \xed\xa0\x80 \xc0\x80",  // invalid and cut sequences
  };
  for (const std::string& text : texts) {
    std::vector<std::uint64_t> every;
    for (std::uint64_t i = 0; i <= text.size() + 2; ++i) every.push_back(i);
    expect_same_as_table(text, every);
    expect_same_as_table(text, {text.size() + 5, text.size() + 9});
  }
}

TEST(Utf16Cursor, RandomTextsAndAscendingOffsets) {
  std::mt19937 rng(11);
  // Long ASCII runs too, which the walk counts eight bytes at a time.
  const std::string pieces[] = {"a",          " ",    "\u00e9",   "\u20ac",
                                "\U0001F600", "\xff", "\xe2\x82", "0123456789abcdefghij"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const int length = static_cast<int>(rng() % 40);
    for (int i = 0; i < length; ++i) text += pieces[rng() % std::size(pieces)];
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t offset = 0; offset <= text.size() + 1; offset += rng() % 4) {
      offsets.push_back(offset);
      if (rng() % 3 == 0) offsets.push_back(offset);  // asked twice
    }
    expect_same_as_table(text, offsets);
  }
}

}  // namespace
}  // namespace tavel
