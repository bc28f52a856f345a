#include "regex_dialect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavel {
namespace {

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

TEST(RegexDialect, LeadingWordBoundaryIsUnicode) {
  const std::string_view pattern = "(?i)\\bapi[_\\-]?key\\b\\s*[:=]";
  EXPECT_EQ(all_matches(pattern, "\u00e9api_key=1"), Strings{});  // accented letter before
  EXPECT_EQ(all_matches(pattern, "xapi_key=1"), Strings{});
  EXPECT_EQ(all_matches(pattern, "-api_key =1"), Strings{"api_key ="});
  EXPECT_EQ(all_matches(pattern, "api_key: 1"), Strings{"api_key:"});
  // A failed boundary retries one character later, as a native assertion would.
  EXPECT_EQ(all_matches("\\b(?:ab|b)c", "\u00e9abc abc"), Strings{"abc"});
  EXPECT_EQ(all_matches("\\b[a-z]+", "\u00e9t\u00e9 ok"), Strings{"ok"});
}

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

TEST(RegexDialect, RefusesWhatItCannotTranslate) {
  for (std::string_view pattern : {"\\w+", "a\\B", "[\\S]", "(unclosed", "trailing\\"}) {
    EXPECT_FALSE(Pattern(pattern).ok()) << pattern;
  }
}

TEST(RegexDialect, InvalidUtf8NeverCrashes) {
  EXPECT_EQ(all_matches("\\d+",
                        "\xff"
                        "12\xc3"),
            Strings{"12"});
}

}  // namespace
}  // namespace tavel
