#include "tavel/text.h"

#include <gtest/gtest.h>

namespace tavel {
namespace {

TEST(Utf16Offsets, CountsUnitsPerByte) {
  EXPECT_EQ(utf16_offsets(""), std::vector<std::uint32_t>{0});
  EXPECT_EQ(utf16_offsets("a\u00e9\U0001F600"),
            (std::vector<std::uint32_t>{0, 1, 2, 2, 4, 4, 4, 4}));
}

TEST(WordBoundary, NeighboursDecide) {
  struct Case {
    std::string_view text;
    std::size_t start, end;
    std::u32string_view extras;
    bool expected;
  };
  const Case cases[] = {
      {"abc", 0, 3, U"-_", true},       // no neighbours
      {"\u00e9abc", 2, 5, U"", false},  // accented letter before
      {"\u0663abc", 2, 5, U"", false},  // Arabic-Indic digit before
      {"abc\u00b2", 0, 3, U"", false},  // superscript two after (Numeric)
      {"_abc", 1, 4, U"", true},        // underscore is no alphanumeric
      {"_abc", 1, 4, U"_", false},      // unless it is an extra
      {"a-b c", 2, 3, U"", true},
      {"a-b c", 2, 3, U"-", false},
      {"x abc y", 2, 5, U"", true},
      {"\u00a0abc\u00a0", 2, 5, U"", true},  // no-break spaces are no word characters
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_word_boundary(c.text, c.start, c.end, c.extras), c.expected)
        << c.text << " [" << c.start << "," << c.end << ")";
  }
}

TEST(TouchesNumber, DigitsAndDots) {
  struct Case {
    std::string_view text;
    std::size_t start, end;
    bool expected;
  };
  const Case cases[] = {
      {"10.0.0.1.5", 0, 8, true},  // '.' then digit after
      {"10.0.0.1.", 0, 8, false},  // final '.'
      {".10.0.0.1", 1, 9, true},   // '.' before
      {"510.0.0.1", 1, 9, true},   // digit before
      {"a10.0.0.1", 1, 9, false},  // a letter is the boundary test's business
      {"10.0.0.15", 0, 8, true},   // digit after
      {"10.0.0.1 x", 0, 8, false}, {"10.0.0.1.x", 0, 8, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(touches_number(c.text, c.start, c.end), c.expected) << c.text;
  }
}

TEST(CaseMappings, UnicodeAndAsciiStayApart) {
  EXPECT_EQ(unicode_lower("ÉCOLE Straße"), "école straße");
  EXPECT_EQ(unicode_lower("\u0130"), "i\u0307");  // full mapping, root locale
  EXPECT_EQ(ascii_lower("ÉCOLE"),
            "\xc3\x89"
            "cole");
  EXPECT_EQ(ascii_upper("école"),
            "\xc3\xa9"
            "COLE");
}

TEST(TrimUnicodeWhiteSpace, TrimsBothEnds) {
  EXPECT_EQ(trim_unicode_white_space("\u00a0\t a b \u3000\n"), "a b");
  EXPECT_EQ(trim_unicode_white_space(" \u2028 "), "");
  EXPECT_EQ(trim_unicode_white_space("x"), "x");
}

TEST(DecodeUtf8, InvalidBytesAreSingleUnits) {
  std::size_t len = 0;
  EXPECT_EQ(decode_utf8("\xff", 0, &len), U'\uFFFD');
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(decode_utf8("\xe2\x82", 0, &len), U'\uFFFD');  // truncated
  EXPECT_EQ(len, 1u);
  EXPECT_EQ(utf16_offsets("\xe2\x82").size(), 3u);
}

TEST(SliceOnCharBoundaries, OnlyWholeCharactersInsideTheText) {
  const std::string_view text = "aé€b";  // a, é (2 bytes), € (3 bytes), b
  const struct {
    std::uint64_t start;
    std::uint64_t end;
    std::optional<std::string_view> slice;
  } cases[] = {
      {0, 7, text},         {1, 3, "é"},          {3, 6, "€"},
      {7, 7, ""},           {2, 3, std::nullopt}, {1, 4, std::nullopt},
      {0, 8, std::nullopt}, {3, 1, std::nullopt}, {9, 12, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slice_on_char_boundaries(text, c.start, c.end), c.slice) << c.start << "," << c.end;
  }
}

}  // namespace
}  // namespace tavel
