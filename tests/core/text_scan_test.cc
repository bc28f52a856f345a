// The byte searches behind the hand-written scanners, checked against plain loops and, for what
// they claim about characters, against the engine's own pattern dialect over every code point.
#include "detectors/text_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "regex_dialect.h"
#include "tavel/text.h"

namespace tavel {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Every scalar value, each followed by a line feed; the offsets where each one starts.
struct AllCodePoints {
  std::string text;
  std::vector<std::size_t> starts;
  std::vector<char32_t> values;
  AllCodePoints() {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      if ((c >= 0xD800 && c <= 0xDFFF) || c == U'\n') continue;
      starts.push_back(text.size());
      values.push_back(c);
      append_utf8(c, text);
      text += '\n';
    }
  }
};

const AllCodePoints& all_code_points() {
  static const AllCodePoints all;
  return all;
}

// The code points a one-character pattern matches whole.
std::set<char32_t> matched_by(std::string_view pattern) {
  const Pattern compiled(pattern);
  EXPECT_TRUE(compiled.ok()) << compiled.error();
  const AllCodePoints& all = all_code_points();
  std::set<char32_t> found;
  compiled.for_each_match(all.text, false, [&](const PatternMatch& match) {
    const auto it = std::lower_bound(all.starts.begin(), all.starts.end(), match.whole.start);
    if (it != all.starts.end() && *it == match.whole.start) {
      found.insert(all.values[static_cast<std::size_t>(it - all.starts.begin())]);
    }
  });
  return found;
}

// The code points whose whole encoding `length_at` accepts.
template <typename LengthAt>
std::set<char32_t> accepted_by(LengthAt&& length_at) {
  const AllCodePoints& all = all_code_points();
  std::set<char32_t> found;
  for (std::size_t i = 0; i < all.starts.size(); ++i) {
    const std::size_t start = all.starts[i];
    const std::size_t end = (i + 1 < all.starts.size() ? all.starts[i + 1] : all.text.size()) - 1;
    const std::size_t length = length_at(std::string_view(all.text), start);
    if (length == end - start) found.insert(all.values[i]);
    EXPECT_TRUE(length == 0 || length == end - start) << static_cast<std::uint32_t>(all.values[i]);
  }
  return found;
}

TEST(TextScan, FoldedLettersAreTheDialectsCaseInsensitiveLetters) {
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    const std::string pattern = std::string("(?i)") + letter;
    EXPECT_EQ(accepted_by([&](std::string_view text, std::size_t at) {
                return folded_letter_length(text, at, letter);
              }),
              matched_by(pattern))
        << letter;
  }
}

TEST(TextScan, WhiteSpaceIsTheDialectsWhiteSpace) {
  EXPECT_EQ(accepted_by(white_space_length), matched_by("\\s"));
}

TEST(TextScan, TokenClassesAreTheDialectsClasses) {
  struct Case {
    std::string_view punctuation;
    bool folded;
    std::string_view pattern;
  };
  const Case cases[] = {
      {"", false, "[A-Za-z0-9]"},
      {"_-", false, "[A-Za-z0-9_\\-]"},
      {"._-=", true, "(?i)[A-Za-z0-9._\\-=]"},
      {"+/=", true, "(?i)[A-Za-z0-9+/=]"},
      {"_-.+/=", true, "(?i)[A-Za-z0-9_\\-\\.+/=]"},
      {"_.-", true, "(?i)[a-z0-9_.\\-]"},
      {"+/_-", false, "[A-Za-z0-9+/_\\-]"},
  };
  for (const Case& c : cases) {
    const TokenClass token_class(c.punctuation, c.folded);
    EXPECT_EQ(accepted_by([&](std::string_view text, std::size_t at) {
                return token_class.char_length(text, at);
              }),
              matched_by(c.pattern))
        << c.pattern;
  }
}

TEST(TextScan, TruncatedOrBrokenSequencesAreNoCharacter) {
  for (const std::string_view text : {"\xC2", "\xE2\x80", "\xE2\x80\x41", "\xE2\x84", "\xC5",
                                      "\xE3\x80", "\xE1\x9A", "\x80\x80", "\xC2\x41"}) {
    EXPECT_EQ(white_space_length(text, 0), 0u);
    EXPECT_EQ(folded_letter_length(text, 0, 'k'), 0u);
    EXPECT_EQ(folded_letter_length(text, 0, 's'), 0u);
    EXPECT_EQ(TokenClass("", true).char_length(text, 0), 0u);
  }
  EXPECT_EQ(white_space_length("x", 1), 0u);
  EXPECT_EQ(match_folded_word("ke", 0, "key"), kNone);
  EXPECT_EQ(match_folded_word("\xE2\x84\xAA"
                              "Ey",
                              0, "key"),
            5u);
  EXPECT_EQ(skip_white_space(" \xC2\xA0\xE3\x80\x80x", 0), 6u);
  EXPECT_EQ(white_space_start_before("x \xC2\xA0\xE3\x80\x80", 7), 1u);
  EXPECT_EQ(white_space_start_before("\xE2\x80\x80", 3), 0u);
  EXPECT_EQ(white_space_start_before("\x80\x80", 2), 2u);
  EXPECT_EQ(match_folded_word_before("xPa\xC5\xBF"
                                     "S",
                                     6, "pass"),
            1u);
  EXPECT_EQ(match_folded_word_before("a\xE2\x84\xAA"
                                     "ey",
                                     6, "key"),
            1u);
  EXPECT_EQ(match_folded_word_before("ey", 2, "key"), kNone);
  EXPECT_EQ(match_folded_word_before("\xBF"
                                     "ey",
                                     3, "sey"),
            kNone);
}

TEST(TextScan, RunsStopAtTheirLimit) {
  const TokenClass letters("", true);
  const std::string text =
      "ab\xE2\x84\xAA\xC5\xBF"
      "cd!";
  EXPECT_EQ(letters.run(text, 0).chars, 6u);
  EXPECT_EQ(letters.run(text, 0).end, 9u);
  EXPECT_EQ(letters.run(text, 0, 3).end, 5u);
  EXPECT_EQ(letters.run(text, 9).chars, 0u);
  EXPECT_EQ(TokenClass("", false).run(text, 0).end, 2u);
}

// Random texts over a small alphabet, so that hits are frequent and fall on every offset of the
// vector loops and of their scalar tails.
TEST(TextScan, SearchesMatchPlainLoops) {
  std::mt19937 random(7);
  const std::string alphabet =
      std::string("aAbBzZk_K-:= \t\x80\xE2\xFF\x7F\x20\x21yYnNtT\"'\x07\x27\x28\x32\x67") + '\0';
  for (int round = 0; round < 1500; ++round) {
    std::string text(random() % 160, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    const std::string_view view(text);
    for (std::size_t from = 0; from <= text.size() + 1; ++from) {
      std::size_t pair = kNone, separator = kNone, either = kNone;
      for (std::size_t i = text.size(); i-- > from;) {
        const char c = text[i];
        if (c == 'a' || c == 'K') either = i;
        if (i + 1 < text.size()) {
          if (c == 'z' && text[i + 1] == 'a') pair = i;
        }
        if (i > 0 && (c == ':' || c == '=')) {
          const auto before = static_cast<unsigned char>(text[i - 1]);
          const char lower = static_cast<char>(before | 0x20);
          if (before < 0x28 || before > 0x7F || lower == 'y' || lower == 'n' || lower == 't') {
            separator = i;
          }
        }
      }
      ASSERT_EQ(find_pair(view, from, 'z', 'a'), pair) << round << " " << from;
      ASSERT_EQ(find_separator_after(view, from, ':', '=', "ynt"), separator) << round;
      ASSERT_EQ(find_either(view, from, 'a', 'K'), either) << round << " " << from;
      ASSERT_EQ(find_literal(view, from, "zaK", 0), view.find("zaK", from)) << round;
      ASSERT_EQ(find_literal(view, from, "K", 0), view.find("K", from)) << round;
    }
  }
}

// Every separator at once, with up to the most letters the collecting search takes, among bytes
// that share a nibble with those letters, the quotes, white space and the bytes around 0x20, 0x7F
// and 0x80.
TEST(TextScan, CollectedSeparatorsMatchAPlainLoop) {
  std::mt19937 random(11);
  const std::string alphabet = std::string(
                                   "dDsSeEpPyYtTnN$%35tT\x14\x24\x44\x64\x84\xA4:=:= "
                                   "\t\x1F\x21\x7F\x80\xBF\xFF\x0F\x8F\"'\"'\x02\x07\x12\x17"
                                   "\x23\x26\x28\x29\x2F\x32\x37\x47\x72\xA2\xA7") +
                               '\0';
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 300, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    for (const std::string_view letters : {"y", "ynt", "dsepyt"}) {
      std::vector<std::size_t> separators;
      for (std::size_t i = 1; i < text.size(); ++i) {
        const auto before = static_cast<unsigned char>(text[i - 1]);
        if ((text[i] == ':' || text[i] == '=') &&
            (before < 0x28 || before > 0x7F ||
             letters.find(static_cast<char>(before | 0x20)) != kNone)) {
          separators.push_back(i);
        }
      }
      ASSERT_EQ(find_all_separators_after(text, ':', '=', letters), separators)
          << testing::PrintToString(text);
    }
  }
}

}  // namespace
}  // namespace tavel
