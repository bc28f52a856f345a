/*
 * Checks the Pattern regex wrapper, whose classes, case folding and leading word boundary follow
 * Unicode where RE2's ASCII behaviour would differ. A pattern it cannot take is reported through
 * ok() and error(). Matches come back through for_each_match as byte spans of the whole match and
 * of each group, visited left to right. A Pattern may also carry a LiteralHint, and the randomized
 * test holds a hinted search to exactly the spans a plain search finds.
 */
#include "regex_dialect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavel {
namespace {

// Returns the text of each whole match in order. A compile failure is recorded as a test failure
// instead of stopping the caller.
std::vector<std::string> all_matches(std::string_view pattern, std::string_view text) {
  Pattern compiled(pattern);
  EXPECT_TRUE(compiled.ok()) << pattern << ": " << compiled.error();
  std::vector<std::string> found;
  compiled.for_each_match(text, false, [&](const PatternMatch& m) {
    found.emplace_back(text.substr(m.whole.start, m.whole.end - m.whole.start));
  });
  return found;
}

using Strings = std::vector<std::string>;

// Each row is a place where RE2's ASCII classes and the engine's Unicode ones disagree.
TEST(RegexDialect, UnicodeClassesWhereAsciiDiffers) {
  struct Case {
    const char* name;
    std::string_view pattern;
    std::string_view text;
    Strings expected;
  };
  // In the first row, \d takes the two Arabic-Indic digits, so they count as the fourth two-digit
  // group and the whole text matches.
  const Case cases[] = {
      {"arabic-indic digit after phone 0",
       "0[1-9](?:[ .\\-]?\\d{2}){4}",
       "06 12 34 56 \u0667\u0668",
       {"06 12 34 56 \u0667\u0668"}},
      {"no-break space is \\s", "a\\sb", "a\u00a0b", {"a\u00a0b"}},
      {"vertical tab is \\s", "a\\sb", "a\vb", {"a\vb"}},
      {"\\s inside a class", "a[\\s,]b", "a\u2003b a,b", {"a\u2003b", "a,b"}},
      {"negated class with \\s stays one class",
       "[^\\s\"';]+",
       "ab\u00a0cd;e\"f",
       {"ab", "cd", "e", "f"}},
      {"\\S outside a class", "\\S+", "x\u3000yz", {"x", "yz"}},
      {"\\D is not a Unicode digit", "\\D+", "a\u0663b", {"a", "b"}},
      {"kelvin sign folds to k", "(?i)key", "\u212Aey", {"\u212Aey"}},
      {"long s folds to s", "(?i)s", "\u017F", {"\u017F"}},
      {"$ is the end of the text", "a$", "a\n", {}},
      {"(?s) dot takes line feeds", "(?s)a.b", "a\nb", {"a\nb"}},
      {"lazy group stops early", "x(.+?)(?:;|$)", "xab;cd", {"xab;"}},
  };
  for (const auto& c : cases) EXPECT_EQ(all_matches(c.pattern, c.text), c.expected) << c.name;
}

// An accented letter is a word character, so no boundary stands before api after it. A hyphen or
// the start of the text does give one.
TEST(RegexDialect, LeadingWordBoundaryIsUnicode) {
  const std::string_view pattern = "(?i)\\bapi[_\\-]?key\\b\\s*[:=]";
  EXPECT_EQ(all_matches(pattern, "\u00e9api_key=1"), Strings{});  // accented letter before
  EXPECT_EQ(all_matches(pattern, "xapi_key=1"), Strings{});
  EXPECT_EQ(all_matches(pattern, "-api_key =1"), Strings{"api_key ="});
  EXPECT_EQ(all_matches(pattern, "api_key: 1"), Strings{"api_key:"});
  // A failed boundary retries one character later, as a native assertion would.
  EXPECT_EQ(all_matches("\\b(?:ab|b)c", "\u00e9abc abc"), Strings{"abc"});
  // Neither t in été follows a boundary, since é is a letter, so only ok matches.
  EXPECT_EQ(all_matches("\\b[a-z]+", "\u00e9t\u00e9 ok"), Strings{"ok"});
}

// Group spans are byte offsets, and an alternative not taken leaves its group empty. /home/alice
// puts group 1 at 6 to 11, and the second match, x, sets only group 2, at 12.
TEST(RegexDialect, SuccessiveMatchesAndGroups) {
  Pattern pattern("/(?:home|Users)/([A-Za-z0-9._\\-]+)|(x)");
  ASSERT_TRUE(pattern.ok());
  EXPECT_EQ(pattern.group_count(), 2);
  std::vector<std::pair<std::optional<Span>, std::optional<Span>>> groups;
  pattern.for_each_match("/home/alice x", true, [&](const PatternMatch& m) {
    groups.emplace_back(m.groups[0], m.groups[1]);
  });
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].first->start, 6u);
  EXPECT_EQ(groups[0].first->end, 11u);
  EXPECT_FALSE(groups[0].second.has_value());
  EXPECT_FALSE(groups[1].first.has_value());
  EXPECT_EQ(groups[1].second->start, 12u);
  // Empty matches advance by one character, never looping.
  EXPECT_EQ(all_matches("b*", "a\u00e9b").size(), 4u);
}

// Collects whole-match spans so that hinted and plain searches can be compared by position, not
// only by text.
std::vector<Span> spans_of(const Pattern& pattern, std::string_view text) {
  std::vector<Span> spans;
  pattern.for_each_match(text, false, [&](const PatternMatch& m) { spans.push_back(m.whole); });
  return spans;
}

// A hinted search must find exactly what the plain search finds. Random texts built from pieces
// chosen for each pattern (its literal, lead bytes, multi-byte characters, long leads) reach the
// corners of each hint.
TEST(RegexDialect, LiteralHintFindsWhatAPlainSearchFinds) {
  // Each hint names the literal the pattern must contain and the least and most bytes that can
  // precede it. The pieces mix that literal, bytes allowed and refused before it, and multi-byte
  // characters.
  struct Hinted {
    std::string_view pattern;
    LiteralHint hint;
    std::vector<std::string_view> pieces;
  };
  const Hinted cases[] = {
      {"[a-z]{1,3}::[a-z]+", {"::", 1, 3}, {"a", "b", ":", "::", " ", "\u00e9", "1"}},
      {"[a-z1.]+@[a-z]+(?:\\.[a-z]+)+",
       {"@", 1, std::string_view::npos, "abcdefghijklmnopqrstuvwxyz1."},
       {"a", "1", ".", "@", "b.", " ", "\u00e9", "@a.b", "aaaa1"}},
      {"\\b[a-z]{1,2}\\.[a-z]+",
       {".", 1, 2, "abcdefghijklmnopqrstuvwxyz"},
       {"a", "b", ".", "_", "\u00e9", " ", "ab."}},
      {"(?:\u00e9|\u0663)?x-y", {"-", 1, 3}, {"\u00e9", "\u0663", "x", "-", "y", "x-y", " "}},
      {"[1.]{3,6}/[ab]", {"/", 3, 6, "1."}, {"1", ".", "/", "a", "1.1.", " "}},
      {"\\d{2}\\.\\d", {".", 2, 4, "1", true}, {"1", "\u0663", ".", "a", "\u00e9"}},
      {"[ab1]{3}-[ab1]{2}", {"-", 3, 3, "ab1"}, {"a", "b", "1", "-", "x", "ab1"}},
      // A literal found by its last byte: partial and overlapping occurrences, the text's ends.
      {"[a-z]{1,3}://[a-z/]*",
       {"://", 1, 3, "abcdefghijklmnopqrstuvwxyz"},
       {"a", "b", ":", "/", ":/", "//", "://", ":://", " ", "\u00e9"}},
      // The IPv6 rule's: no digit at all before the first ':' is allowed.
      {"[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}",
       {":", 0, 4, "0123456789abcdefABCDEF"},
       {"a", "F", "1", ":", "::", "abcd", "12345", "g", " ", "\u00e9", "1:2"}},
  };
  // A fixed linear congruential generator gives every run the same texts, so a failure reproduces.
  // next drops the low 8 bits, whose period is short in such a generator, before taking the
  // remainder.
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::size_t bound) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % bound;
  };
  for (const Hinted& c : cases) {
    const Pattern plain(c.pattern);
    const Pattern hinted(c.pattern, c.hint);
    ASSERT_TRUE(plain.ok() && hinted.ok()) << c.pattern;
    // Each round joins 0 to 29 random pieces, so empty texts and texts that end partway through a
    // literal also occur.
    for (int round = 0; round < 3000; ++round) {
      std::string text;
      for (std::size_t i = next(30); i > 0; --i) text += c.pieces[next(c.pieces.size())];
      const std::vector<Span> expected = spans_of(plain, text);
      const std::vector<Span> found = spans_of(hinted, text);
      // Sizes are checked first so the loop below never reads past either vector.
      ASSERT_EQ(found.size(), expected.size()) << c.pattern << " on " << text;
      for (std::size_t k = 0; k < found.size(); ++k) {
        ASSERT_EQ(found[k].start, expected[k].start) << c.pattern << " on " << text;
        ASSERT_EQ(found[k].end, expected[k].end) << c.pattern << " on " << text;
      }
    }
  }
}

// \w, \B and \S inside a class are refused, as are an unclosed group and a trailing backslash;
// each leaves ok() false.
TEST(RegexDialect, RefusesWhatItCannotTranslate) {
  for (std::string_view pattern : {"\\w+", "a\\B", "[\\S]", "(unclosed", "trailing\\"}) {
    EXPECT_FALSE(Pattern(pattern).ok()) << pattern;
  }
}

// The literal is split so that \xff does not absorb the digits 12 into one hex escape. Neither the
// lone \xff byte nor the truncated \xc3 at the end may stop 12 from matching.
TEST(RegexDialect, InvalidUtf8NeverCrashes) {
  EXPECT_EQ(all_matches("\\d+",
                        "\xff"
                        "12\xc3"),
            Strings{"12"});
}

}  // namespace
}  // namespace tavel
