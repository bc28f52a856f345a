#include "detectors/entropy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavel {
namespace {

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
  const Case cases[] = {
      {20, 20, 0x1.542a5ap-1f},  // H = log2 20 ≈ 4.3219
      {32, 20, 0.8f},            // H = 5
      {64, 20, 1.0f},            // H = 6
      {17, 16, 0x1.3c27fep-1f},  // H = log2 17, just above the threshold
  };
  for (const Case& c : cases) {
    const std::string token = std::string(kAlphabet.substr(64 - c.distinct_chars));
    const std::string text = "key: " + token + " end";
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

}  // namespace
}  // namespace tavel
