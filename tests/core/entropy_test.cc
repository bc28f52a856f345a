/*
 * Checks detect_entropy, which reports runs of base64-like characters of at least 16 bytes, plus
 * up to two '=', whose byte entropy is strictly above a threshold; confidence grows with the
 * margin. Fixed cases pin the confidence formula, the rules that keep a run out (length,
 * separators, a needed capital or digit, equality with the threshold) and where a token begins and
 * ends. plain_entropy restates the rules with a regular expression and an ordered map. Long runs
 * and random texts must then give the same spans and confidences from both.
 */
#include "detectors/entropy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "regex_dialect.h"

namespace tavel {
namespace {

// 64 distinct characters; a suffix of n of them, each used once, has entropy exactly log2 n.
constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::vector<std::string> tokens(const EntropySettings& settings, std::string_view text) {
  std::vector<std::string> found;
  for (const Candidate& c : detect_entropy(settings, text).candidates) {
    found.emplace_back(text.substr(c.start, c.end - c.start));
  }
  return found;
}

using Strings = std::vector<std::string>;

TEST(EntropyDetector, ConfidenceGrowsWithTheMarginToTheBit) {
  struct Case {
    std::size_t distinct_chars;
    std::size_t min_length;
    float confidence;  // 0.6 + 0.4 × min(1, (log2 n − 4) / 2), rounded as the detector does
  };
  // For 32 characters: (5 − 4) / 2 = 0.5, so 0.6 + 0.4 × 0.5 = 0.8; for 64 the margin reaches 1
  // and gives 1.0. The last row lowers min_length to 16 so that 17 characters may form a token.
  const Case cases[] = {
      {20, 20, 0x1.542a5ap-1f},  // H = log2 20 ≈ 4.3219
      {32, 20, 0.8f},            // H = 5
      {64, 20, 1.0f},            // H = 6
      {17, 16, 0x1.3c27fep-1f},  // H = log2 17, just above the threshold
  };
  for (const Case& c : cases) {
    const std::string token = std::string(kAlphabet.substr(64 - c.distinct_chars));
    // The five bytes of the prefix put the token at 5, and key alone is too short to be a token.
    const std::string text = "key: " + token + " end";
    // Settings are given as {threshold, min_length}.
    const DetectorOutput output = detect_entropy({4.0, c.min_length}, text);
    ASSERT_EQ(output.candidates.size(), 1u) << token;
    const Candidate& candidate = output.candidates[0];
    EXPECT_EQ(candidate.detector, "entropy");
    EXPECT_EQ(candidate.kind, EntityKind(KindTag::kHighEntropy));
    EXPECT_EQ(candidate.start, 5u);
    EXPECT_EQ(candidate.end, 5u + token.size());
    EXPECT_EQ(candidate.confidence, c.confidence) << token;
    EXPECT_TRUE(output.alerts.empty());
  }
}

TEST(EntropyDetector, TokensThatAreNotReported) {
  struct Case {
    const char* name;
    std::string text;
    EntropySettings settings;
  };
  const std::string sixteen(kAlphabet.substr(48));  // 16 distinct: H = 4 exactly
  // Row three: four characters twice and twelve once over 20 bytes give H = 0.6 × log2 20 + 0.4 ×
  // log2 10 ≈ 3.92, below 4. Fifteen characters fail even with min_length 8, since a run needs 16
  // bytes first; one repeated character has H = 0, which is not above 0.
  const Case cases[] = {
      {"15 characters, whatever the minimum length", "Ab1Cd2Ef3Gh4Ij5", {0.0, 8}},
      {"entropy equal to the threshold", sixteen, {4.0, 16}},
      {"16 distinct characters are too few at the default length",
       sixteen + sixteen.substr(0, 4),
       {4.0, 20}},
      {"two underscores", "Ab1Cd2Ef3_Gh4Ij5Kl6_Mn7Op8", {1.0, 16}},
      {"two hyphens", "Ab1Cd2Ef3-Gh4Ij5Kl6-Mn7Op8", {1.0, 16}},
      {"an underscore and a hyphen", "Ab1Cd2Ef3_Gh4Ij5Kl6-Mn7Op8", {1.0, 16}},
      {"lower-case letters only", "qwhzkpvmxrtbnjylfdsg", {1.0, 16}},
      {"one repeated character", "AAAAAAAAAAAAAAAAAAAAAAAA", {0.0, 16}},
      {"empty text", "", {0.0, 8}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.settings, c.text), Strings{}) << c.name;
}

TEST(EntropyDetector, WhatMakesATokenEligible) {
  const EntropySettings loose{1.0, 16};
  // One separator among many '+' and '/' is fine; one capital or one digit is enough.
  EXPECT_EQ(tokens(loose, "ab+cd/ef+gh/ij_kl+mn/opQ"), Strings{"ab+cd/ef+gh/ij_kl+mn/opQ"});
  EXPECT_EQ(tokens(loose, "qwhzkpvmxrtbnjylfdsG"), Strings{"qwhzkpvmxrtbnjylfdsG"});
  EXPECT_EQ(tokens(loose, "qwhzkpvmxrtbnjylfds7"), Strings{"qwhzkpvmxrtbnjylfds7"});
}

TEST(EntropyDetector, TokenBoundaries) {
  const EntropySettings any{0.0, 16};
  // Padding belongs to the token; a third '=' ends it.
  EXPECT_EQ(tokens(any, "x Ab1Cd2Ef3Gh4Ij5Kl6== y"), Strings{"Ab1Cd2Ef3Gh4Ij5Kl6=="});
  EXPECT_EQ(tokens(any, "Ab1Cd2Ef3Gh4Ij5Kl6==="), Strings{"Ab1Cd2Ef3Gh4Ij5Kl6=="});
  // A key joined by '_' is part of the value's run; joined by '=' it is a token of its own.
  EXPECT_EQ(tokens(any, "token_Ab1Cd2Ef3Gh4Ij5Kl6"), Strings{"token_Ab1Cd2Ef3Gh4Ij5Kl6"});
  // The 22-byte key with its '=' is a token in its own right: it holds capitals and passes
  // threshold 0.
  EXPECT_EQ(tokens(any, "DatabaseConnectionKey=Ab1Cd2Ef3Gh4Ij5Kl6"),
            (Strings{"DatabaseConnectionKey=", "Ab1Cd2Ef3Gh4Ij5Kl6"}));
}

TEST(EntropyDetector, PaddingCountsInLengthAndFrequencies) {
  // 18 distinct characters and two '=': n = 20, so the default minimum length is met only with
  // the padding, and '=' (twice) lowers the entropy below log2 19.
  const std::string token = std::string(kAlphabet.substr(46)) + "==";
  const DetectorOutput output = detect_entropy({4.0, 20}, token);
  ASSERT_EQ(output.candidates.size(), 1u);
  EXPECT_EQ(output.candidates[0].end, 20u);
  // H = -(18 × 1/20 × log2 1/20 + 1/10 × log2 1/10) ≈ 4.2219
  EXPECT_EQ(output.candidates[0].confidence, 0x1.49eceap-1f);
}

// The straightforward detector: the token pattern searched plainly and the entropy summed over a
// map in increasing byte order.
std::vector<Candidate> plain_entropy(const EntropySettings& settings, std::string_view text) {
  // Sixteen or more token characters, then at most two '='; the min_length check comes after, on
  // the whole match including padding.
  static const Pattern token_pattern("[A-Za-z0-9+/_\\-]{16,}={0,2}");
  std::vector<Candidate> found;
  token_pattern.for_each_match(text, false, [&](const PatternMatch& match) {
    const std::string_view token =
        text.substr(match.whole.start, match.whole.end - match.whole.start);
    if (token.size() < settings.min_length) return;
    std::map<unsigned char, std::uint32_t> counts;
    for (const char c : token) ++counts[static_cast<unsigned char>(c)];
    // Reading '_' and '-' through operator[] inserts zero counts, which the sum below skips.
    if (counts['_'] + counts['-'] >= 2) return;
    bool digit_or_upper = false;
    for (const char c : token) digit_or_upper |= (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
    if (!digit_or_upper) return;
    double sum = 0.0;
    for (const auto& [byte, count] : counts) {
      if (count == 0) continue;
      const double p = static_cast<double>(count) / static_cast<double>(token.size());
      sum += p * std::log2(p);
    }
    const double entropy = -sum;
    // Written as a negation so that only an entropy strictly above the threshold goes on; equality
    // stops here.
    if (!(entropy > settings.threshold)) return;
    double margin = std::clamp((entropy - settings.threshold) * 0.5, 0.0, 1.0);
    // The confidence is built in float after the cast and compared below with exact equality, so
    // the detector's rounding must come out the same.
    found.push_back({"entropy", KindTag::kHighEntropy, match.whole.start, match.whole.end,
                     static_cast<float>(margin) * 0.4f + 0.6f});
  });
  return found;
}

TEST(EntropyDetector, LongRunsMatchThePlainSearch) {
  for (const std::string& text : {std::string(300000, 'a'), std::string(300000, '='),
                                  std::string(20000, 'x') + "==" + std::string(20000, 'Y')}) {
    EXPECT_EQ(detect_entropy({0.0, 16}, text).candidates.size(),
              plain_entropy({0.0, 16}, text).size());
  }
  std::string mixed;
  // The 20-byte token repeated: the padding ends each match, so every repetition is one candidate,
  // compared by its end.
  for (int i = 0; i < 40000; ++i) mixed += "Ab1Cd2Ef3Gh4Ij5Kl6=="[i % 20];
  const auto expected = plain_entropy({1.0, 16}, mixed);
  const auto actual = detect_entropy({1.0, 16}, mixed).candidates;
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i].end, expected[i].end);
}

// Runs around the 16-byte minimum and the length settings, split by '=', white space, other
// punctuation and non-ASCII bytes (broken sequences included).
TEST(EntropyDetector, RandomTextsMatchThePlainSearch) {
  const std::string token_chars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/_-";
  const std::vector<std::string> breaks = {
      "=", "==", "===", " ", ".", "\n", ":", "\xC3\xA9", "\xE2\x84\xAA", "\xFF", "\x80", "'", "\t"};
  // A min_length of 0 still leaves the pattern's 16-byte floor in force.
  const EntropySettings settings[] = {{4.0, 20}, {0.0, 16}, {3.0, 0}, {4.5, 24}, {2.0, 17}};
  std::mt19937 random(99);
  std::size_t reported = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const std::size_t pieces = random() % 10;
    for (std::size_t i = 0; i < pieces; ++i) {
      // About a third of the runs are 14 to 18 bytes long, around the 16-byte floor. A third use
      // only the first ten characters, capitals A to J, whose entropy is at most log2 10.
      const std::size_t length = random() % 3 == 0 ? 14 + random() % 5 : random() % 40;
      const std::size_t alphabet = random() % 3 == 0 ? 10 : token_chars.size();
      for (std::size_t k = 0; k < length; ++k) text += token_chars[random() % alphabet];
      text += breaks[random() % breaks.size()];
    }
    for (const EntropySettings& setting : settings) {
      const auto expected = plain_entropy(setting, text);
      const auto actual = detect_entropy(setting, text).candidates;
      ASSERT_EQ(actual.size(), expected.size()) << testing::PrintToString(text);
      for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].start, expected[i].start) << testing::PrintToString(text);
        ASSERT_EQ(actual[i].end, expected[i].end) << testing::PrintToString(text);
        ASSERT_EQ(actual[i].confidence, expected[i].confidence) << testing::PrintToString(text);
        ASSERT_EQ(actual[i].detector, expected[i].detector);
      }
      reported += actual.size();
    }
  }
  // Makes sure the comparison does not pass only because both sides report nothing.
  EXPECT_GT(reported, 1000u);
}

}  // namespace
}  // namespace tavel
