#include "detectors/dictionary.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tavel/text.h"

namespace tavel {
namespace {

struct Found {
  std::size_t start;
  std::string text;
  std::string kind;

  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << f.start << ":" << f.text << ":" << f.kind;
  }
};

std::vector<Found> found(const std::vector<DictionaryTerm>& terms, std::string_view text) {
  std::vector<Found> out;
  for (const Candidate& c : detect_dictionary(terms, text).candidates) {
    EXPECT_EQ(c.detector, "dictionary");
    EXPECT_EQ(c.confidence, 1.0f);
    out.push_back(
        {c.start, std::string(text.substr(c.start, c.end - c.start)), entity_kind_label(c.kind)});
  }
  return out;
}

DictionaryTerm term(std::string value, EntityKind kind = KindTag::kProject,
                    std::vector<std::string> aliases = {}) {
  return {std::move(value), std::move(kind), std::move(aliases)};
}

using Founds = std::vector<Found>;

TEST(DictionaryDetector, WholeWordsWithUnderscoreAndHyphenAsWordCharacters) {
  const std::string text = "ACME, Acme-2, acme_v2, acmecorp and (acme).";
  EXPECT_EQ(found({term("acme", KindTag::kOrganization)}, text),
            (Founds{{0, "ACME", "ORGANIZATION"}, {37, "acme", "ORGANIZATION"}}));
}

TEST(DictionaryDetector, CaseModeIsChosenOncePerText) {
  // The capital I with dot above lower-cases to two characters: exact mode for the whole text.
  EXPECT_EQ(found({term("acme")}, "acme ACME \u0130"), (Founds{{0, "acme", "PROJECT"}}));
  // Here one character grows and another shrinks, so the lengths match and case is ignored;
  // the omega found in the lower-case form lies inside the ohm sign of the text and is dropped.
  const std::string text = "\u0130 \u2126 ACME";
  EXPECT_EQ(found({term("acme"), term("\u03c9")}, text), (Founds{{7, "ACME", "PROJECT"}}));
}

// The text is lower-cased line by line; the final sigma must still see the end of its word.
TEST(DictionaryDetector, FinalSigmaBeforeALineFeed) {
  const std::string text = "\u039f\u0394\u039f\u03a3\nabc";   // ΟΔΟΣ
  EXPECT_EQ(found({term("\u03bf\u03b4\u03bf\u03c2")}, text),  // οδος, final sigma
            (Founds{{0, "\u039f\u0394\u039f\u03a3", "PROJECT"}}));
  EXPECT_EQ(found({term("\u03bf\u03b4\u03bf\u03c3")}, text), Founds{});  // medial sigma
}

TEST(DictionaryDetector, OccurrencesNeverOverlap) {
  EXPECT_EQ(found({term("aba")}, "ababa"), Founds{});
  // The overlapping occurrence at 2 would stand alone, but the search resumes after the first.
  EXPECT_EQ(found({term("..")}, "a..."), Founds{});
}

TEST(DictionaryDetector, NeedlesInTermThenAliasOrder) {
  const std::vector<DictionaryTerm> terms = {
      term("Orion", KindTag::kProject, {"", "orn"}),
      term("x", EntityKind::secret("X")),
  };
  EXPECT_EQ(found(terms, "orn x ORION orion"), (Founds{{6, "ORION", "PROJECT"},
                                                       {12, "orion", "PROJECT"},
                                                       {0, "orn", "PROJECT"},
                                                       {4, "x", "SECRET_X"}}));
  // A value and an alias equal up to case give each occurrence twice.
  EXPECT_EQ(found({term("Atlas", KindTag::kProject, {"ATLAS"})}, "atlas"),
            (Founds{{0, "atlas", "PROJECT"}, {0, "atlas", "PROJECT"}}));
}

TEST(DictionaryDetector, NeedlesAreUsedUntrimmed) {
  EXPECT_EQ(found({term("blue fox ")}, "blue fox. blue fox (again)"),
            (Founds{{10, "blue fox ", "PROJECT"}}));
}

TEST(DictionaryDetector, NothingToFind) {
  EXPECT_EQ(found({}, "acme"), Founds{});
  EXPECT_EQ(found({term("", KindTag::kProject, {""})}, "acme"), Founds{});
  EXPECT_EQ(found({term("acme")}, ""), Founds{});
  EXPECT_TRUE(detect_dictionary({term("acme")}, "acme").alerts.empty());
}

// The fast path for lines whose only cased characters are ASCII letters must give exactly the
// full Unicode lower case: each scalar value on its own line, then random lines mixing ASCII
// letters with characters that change (İ, Σ in and out of final position, ẞ, É), that do not (é,
// ß, ǅ's lower form, U+FFFD) and broken sequences.
TEST(DictionaryLowerCase, EqualsTheFullUnicodeLowerCase) {
  std::string every;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c == U'\n') continue;
    append_utf8(c, every);
    every += '\n';
  }
  EXPECT_TRUE(lower_case_by_line(every) == unicode_lower(every));

  const std::vector<std::string> pieces = {"A",
                                           "z",
                                           "Q",
                                           " ",
                                           "\n",
                                           "-",
                                           "\xC4\xB0",
                                           "\xCE\xA3",
                                           "\xCE\xB1",
                                           "\xE1\xBA\x9E",
                                           "\xC3\x89",
                                           "\xC3\xA9",
                                           "\xC3\x9F",
                                           "\xC7\x86",
                                           "\xEF\xBF\xBD",
                                           "\xFF",
                                           "\xC3",
                                           "\xE2\x84\xAA",
                                           "\xF0\x9F\x98\x80",
                                           "\xED\xA0\x80"};
  std::mt19937 random(5);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (std::size_t i = random() % 12; i > 0; --i) text += pieces[random() % pieces.size()];
    ASSERT_EQ(lower_case_by_line(text), unicode_lower(text)) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace tavel
