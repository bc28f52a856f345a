#include "detectors/dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace tavel
