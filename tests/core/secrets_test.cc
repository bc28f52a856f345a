#include "detectors/secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "secret_examples_file.h"
#include "tavel/types.h"

namespace tavel {
namespace {

std::string span_text(std::string_view text, const Candidate& c) {
  return std::string(text.substr(c.start, c.end - c.start));
}

std::vector<Candidate> of_rule(const std::vector<Candidate>& all, std::string_view id) {
  std::vector<Candidate> found;
  for (const Candidate& c : all) {
    if (c.detector == "secret:" + std::string(id)) found.push_back(c);
  }
  return found;
}

// The rules, in order, are those of the examples file, each with the kind, group and confidence
// that its table states.
TEST(SecretRules, EmbeddedFileHoldsTheRulesInOrder) {
  const std::vector<test_support::StatedRule> expected =
      test_support::stated_rules(test_support::read_secret_examples());
  const std::vector<SecretRule>& rules = force_secret_rules().rules;
  ASSERT_EQ(rules.size(), expected.size());
  for (std::size_t i = 0; i < rules.size(); ++i) {
    EXPECT_EQ(rules[i].id, expected[i].id) << i;
    EXPECT_EQ(rules[i].kind, expected[i].kind) << expected[i].id;
    EXPECT_EQ(rules[i].group, expected[i].group) << expected[i].id;
    EXPECT_EQ(rules[i].confidence, expected[i].confidence) << expected[i].id;
  }
}

TEST(SecretRules, BuiltOnceForAllThreads) {
  std::vector<const SecretRuleSet*> seen(4);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &force_secret_rules(); });
  for (auto& thread : threads) thread.join();
  for (const SecretRuleSet* set : seen) EXPECT_EQ(set, &force_secret_rules());
}

TEST(SecretsDetector, EmptyTextGivesNothing) {
  const DetectorOutput output = detect_secrets(force_secret_rules(), "");
  EXPECT_TRUE(output.candidates.empty());
  EXPECT_TRUE(output.alerts.empty());
  EXPECT_EQ(output.status, RunStatus::kComplete);
}

TEST(SecretsDetector, BearerHeaderReportsTheTokenAlone) {
  const std::string token = "FAKEfake0123456789ab";  // 20 characters
  const std::string text = "GET / HTTP/1.1\nAuthorization: Bearer " + token + "\n";
  const DetectorOutput output = detect_secrets(force_secret_rules(), text);
  ASSERT_EQ(output.candidates.size(), 1u);
  const Candidate& c = output.candidates[0];
  EXPECT_EQ(c.detector, "secret:authorization_bearer");
  EXPECT_EQ(entity_kind_label(c.kind), "SECRET_BEARER_TOKEN");
  EXPECT_EQ(span_text(text, c), token);
  EXPECT_EQ(c.confidence, 1.0f);

  EXPECT_EQ(
      of_rule(detect_secrets(force_secret_rules(), "authorization: BEARER " + token).candidates,
              "authorization_bearer")
          .size(),
      1u);
  EXPECT_TRUE(detect_secrets(force_secret_rules(), "Authorization: Bearer " + token.substr(0, 15))
                  .candidates.empty());
}

TEST(SecretsDetector, ApiKeyValueIsCutAt120Characters) {
  std::string value;
  for (int i = 0; i < 130; ++i) value += static_cast<char>('a' + i % 26);
  const std::string text = "api_key = \"" + value + "\"";
  const DetectorOutput output = detect_secrets(force_secret_rules(), text);
  ASSERT_EQ(output.candidates.size(), 1u);
  const Candidate& c = output.candidates[0];
  EXPECT_EQ(span_text(text, c), value.substr(0, 120));
  EXPECT_EQ(entity_kind_label(c.kind), "SECRET_API_KEY");
  EXPECT_EQ(c.confidence, 0.8f);
}

TEST(SecretsDetector, VendorKeyAssignedToApiKeyGivesBothWithTheVendorMoreConfident) {
  const std::string key = "sk_live_FAKEfake0123456789FAKE";
  const std::string text = "api_key=" + key;
  const DetectorOutput output = detect_secrets(force_secret_rules(), text);
  ASSERT_EQ(output.candidates.size(), 2u);
  const Candidate& stripe = output.candidates[0];
  const Candidate& generic = output.candidates[1];
  EXPECT_EQ(stripe.detector, "secret:stripe_key");
  EXPECT_EQ(generic.detector, "secret:generic_api_key_assignment");
  EXPECT_EQ(span_text(text, stripe), key);
  EXPECT_EQ(span_text(text, generic), key);
  EXPECT_GT(stripe.confidence, generic.confidence);
}

TEST(SecretsDetector, TwoPemBlocksAreTwoCandidates) {
  const std::string first = "-----BEGIN RSA PRIVATE KEY-----\nRkFLRQ==\n-----END PRIVATE KEY-----";
  const std::string second =
      "-----BEGIN EC PRIVATE KEY-----\nRkFLRTI=\n-----END EC PRIVATE KEY-----";
  const std::string text = first + "\nsome text\n" + second + "\n";
  const auto found =
      of_rule(detect_secrets(force_secret_rules(), text).candidates, "private_key_pem");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(span_text(text, found[0]), first);
  EXPECT_EQ(span_text(text, found[1]), second);
}

TEST(SecretsDetector, RunningTwiceGivesTheSameCandidates) {
  const std::string text =
      "AKIAFAKE0EXAMPLE0KEY api_key: FAKEfake0123456789 Authorization: Basic ZmFrZTpmYWtl";
  const DetectorOutput a = detect_secrets(force_secret_rules(), text);
  const DetectorOutput b = detect_secrets(force_secret_rules(), text);
  ASSERT_EQ(a.candidates.size(), 3u);
  ASSERT_EQ(a.candidates.size(), b.candidates.size());
  for (std::size_t i = 0; i < a.candidates.size(); ++i) {
    EXPECT_EQ(a.candidates[i].detector, b.candidates[i].detector);
    EXPECT_EQ(a.candidates[i].start, b.candidates[i].start);
    EXPECT_EQ(a.candidates[i].end, b.candidates[i].end);
  }
}

// The key name's closing \b is RE2's ASCII one; it must still act as a Unicode boundary wherever
// the rule can match.
TEST(SecretsDetector, ApiKeyNameBoundariesAreUnicode) {
  const std::string value = "FAKEfake0123456789";
  struct Case {
    std::string text;
    bool found;
  };
  const Case cases[] = {
      {"api_key = " + value, true},
      {"api_key\u00a0= " + value, true},    // no-break space after the name
      {"api_key\u3000: " + value, true},    // ideographic space
      {"api_key\u00e9 = " + value, false},  // accented letter continues the word
      {"\u00e9api_key = " + value, false},
      {"api_key\u0663 = " + value, false},  // digit of another script
      {"apikey:" + value, true},
  };
  for (const Case& c : cases) {
    const auto found = of_rule(detect_secrets(force_secret_rules(), c.text).candidates,
                               "generic_api_key_assignment");
    EXPECT_EQ(found.size(), c.found ? 1u : 0u) << c.text;
  }
}

TEST(SecretsDetector, KindIsUpperCasedAndEmptyOrMissingGroupsAreSkipped) {
  auto rules = compile_secret_rules(
      "[[rule]]\nid = \"opt\"\nkind = \"my_Kind\"\npattern = 'k(v)?'\ngroup = 1\n"
      "[[rule]]\nid = \"empty\"\nkind = \"e\"\npattern = 'x(y*)'\ngroup = 1\n");
  ASSERT_TRUE(rules.ok()) << core_error_diagnostic(rules.error());
  const std::string text = "k kv xy x";
  const DetectorOutput output = detect_secrets(rules.value(), text);
  ASSERT_EQ(output.candidates.size(), 2u);
  EXPECT_EQ(entity_kind_label(output.candidates[0].kind), "SECRET_MY_KIND");
  EXPECT_EQ(output.candidates[0].start, 3u);
  EXPECT_EQ(output.candidates[1].detector, "secret:empty");
  EXPECT_EQ(output.candidates[1].start, 6u);
}

TEST(SecretRuleLoading, UnknownKeysAndTheArrayFormAreRead) {
  auto rules = compile_secret_rules(
      "version = 3\n"
      "rule = [\n"
      "  { id = \"a\", kind = \"k\", pattern = 'a(b)', note = \"ignored\" },\n"
      "  [\"b\", \"k\", 'x(y)', 1, 0.5],\n"
      "  { id = \"c\", kind = \"k\", pattern = 'c', confidence = 1 },\n"
      "]\n");
  ASSERT_TRUE(rules.ok()) << core_error_diagnostic(rules.error());
  const std::vector<SecretRule>& read = rules.value().rules;
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0].group, 0u);
  EXPECT_EQ(read[0].confidence, 1.0f);
  EXPECT_EQ(read[1].id, "b");
  EXPECT_EQ(read[1].group, 1u);
  EXPECT_EQ(read[1].confidence, 0.5f);
  EXPECT_EQ(read[2].confidence, 1.0f);
}

TEST(SecretRuleLoading, ErrorTexts) {
  struct Case {
    const char* toml;
    const char* message;
  };
  const Case cases[] = {
      {"", "missing field `rule`"},
      {"rule = 5", "invalid type: integer `5`, expected a sequence at line 1, column 8"},
      {"[rule]\nid = \"a\"", "invalid type: map, expected a sequence at line 1, column 1"},
      {"rule = [\"a\"]",
       "invalid type: string \"a\", expected struct RuleSpec at line 1, column 9"},
      {"rule = [[\"a\", \"k\", \"x\"]]",
       "invalid length 3, expected struct RuleSpec with 5 elements at line 1, column 9"},
      {"[[rule]]\nid = \"a\"\nkind = \"k\"", "missing field `pattern` at line 1, column 1"},
      {"[[rule]]\nid = 3\nkind = \"k\"\npattern = 'x'",
       "invalid type: integer `3`, expected a string at line 2, column 6"},
      {"[[rule]]\nid = \"a\"\nkind = \"k\"\npattern = 'x'\ngroup = -1",
       "invalid value: integer `-1`, expected usize at line 5, column 9"},
      {"[[rule]]\nid = \"a\"\nkind = \"k\"\npattern = 'x'\ngroup = 1.0",
       "invalid type: floating point `1.0`, expected usize at line 5, column 9"},
      {"[[rule]]\nid = \"a\"\nkind = \"k\"\npattern = 'x'\nconfidence = \"hi\\n\"",
       "invalid type: string \"hi\\n\", expected f32 at line 5, column 14"},
      {"[[rule]]\nid = \"a\"\nkind = \"k\"\npattern = '('", "règle a : missing ): ("},
      {"[[rule]]\nid = \"a\"\nkind = \"k\"\npattern = '\\w+'", "règle a : unsupported escape \\w"},
      {"[[rule]]\nid = \"a\"\nkind = \"k\"\npattern = 'x'\ngroup = 1",
       "règle a : groupe 1 inexistant"},
      {"[[rule]]\nid = \"two\"\nkind = \"k\"\npattern = 'x(y)'\ngroup = 2",
       "règle two : groupe 2 inexistant"},
  };
  for (const Case& c : cases) {
    auto rules = compile_secret_rules(c.toml);
    ASSERT_FALSE(rules.ok()) << c.toml;
    EXPECT_EQ(rules.error(), CoreError::invalid_rule("secrets.toml", c.message)) << c.toml;
  }
}

TEST(SecretRuleLoading, TomlSyntaxErrorsCarryTheReadersMessageAndPosition) {
  const char* broken[] = {
      "rule = [",
      "[[rule]]\nid = \"a\"\nid = \"b\"",  // repeated key
      "[[rule]]\nid = 'unterminated",
  };
  for (const char* toml : broken) {
    auto rules = compile_secret_rules(toml);
    ASSERT_FALSE(rules.ok()) << toml;
    EXPECT_EQ(rules.error().variant, CoreError::Variant::kInvalidRule);
    EXPECT_EQ(rules.error().first, "secrets.toml");
    EXPECT_NE(rules.error().second.find(" at line "), std::string::npos) << rules.error().second;
  }
}

}  // namespace
}  // namespace tavel
