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
  // Long ASCII runs too, which the walk counts a word or more at a time.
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

// The walk reads ASCII a word and four words at a time, past the offset asked while the text
// lasts: a multi-byte character at every place of a long run, near the text's end too, and every
// offset asked, one by one and in strides.
TEST(Utf16Cursor, CharactersAtEveryPlaceOfALongAsciiRun) {
  for (const std::string character : {"\u00e9", "\U0001F600", "\xff"}) {
    for (std::size_t before = 0; before < 70; ++before) {
      for (std::size_t after : {0, 1, 7, 8, 9, 40}) {
        const std::string text = std::string(before, 'a') + character + std::string(after, 'b');
        for (std::uint64_t stride : {1, 3, 8, 33}) {
          std::vector<std::uint64_t> offsets;
          for (std::uint64_t offset = 0; offset <= text.size() + 1; offset += stride) {
            offsets.push_back(offset);
          }
          expect_same_as_table(text, offsets);
          expect_same_as_table(text, {before + stride, text.size()});
        }
      }
    }
  }
}

}  // namespace
}  // namespace tavel
