// Every secrets rule carries synthetic examples in tests/data/secrets_examples.toml: texts its
// rule must find (with the exact span) and texts it must not. A rule without both kinds of example
// is a rule nobody has checked, so it fails too. Failures are collected for all rules at once.
// The same texts check that neither the rules' scanners nor the prefilter change what the rules
// find, and that a rule the scanners do not accelerate, changed or new, is found all the same.
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "detectors/secrets.h"
#include "secret_examples_file.h"

namespace tavel {

namespace embedded {
extern const std::string_view secrets_toml;
}

namespace {

using test_support::read_secret_examples;

// The embedded rules loaded without scanners: what every rule runs through when no scanner
// accelerates it.
SecretRuleSet fallback_rules(std::string_view toml_text = embedded::secrets_toml) {
  auto rules = compile_secret_rules(toml_text, RuleScanners());
  EXPECT_TRUE(rules.ok());
  return rules.ok() ? std::move(rules.value()) : SecretRuleSet();
}

void expect_same_candidates(const SecretRuleSet& expected_rules, const SecretRuleSet& actual_rules,
                            std::string_view text) {
  const auto expected = detect_secrets(expected_rules, text).candidates;
  const auto actual = detect_secrets(actual_rules, text).candidates;
  ASSERT_EQ(actual.size(), expected.size()) << text;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].detector, expected[i].detector);
    EXPECT_EQ(actual[i].start, expected[i].start);
    EXPECT_EQ(actual[i].end, expected[i].end);
  }
}

// Every text of the examples file, positive and negative, joined too.
std::vector<std::string> example_texts(const toml::table& examples) {
  std::vector<std::string> texts;
  for (const auto& [id, own] : examples) {
    if (const toml::array* positives = own.at_path("positive").as_array()) {
      for (const toml::node& example : *positives) {
        texts.push_back(example.at_path("text").value_or(std::string()));
      }
    }
    if (const toml::array* negatives = own.at_path("negative").as_array()) {
      for (const toml::node& example : *negatives) texts.push_back(example.value_or(std::string()));
    }
  }
  std::string all;
  for (const std::string& text : texts) all += text + "\n";
  texts.push_back(all);
  return texts;
}

// Spans of the candidates of `rule`, one of `rules`, over `text`, as texts.
std::vector<std::string> found_by(const SecretRuleSet& rules, const SecretRule& rule,
                                  std::string_view text) {
  std::vector<std::string> spans;
  for (const Candidate& c : detect_secrets(rules, text).candidates) {
    if (c.detector == "secret:" + rule.id) {
      spans.emplace_back(text.substr(c.start, c.end - c.start));
    }
  }
  return spans;
}

void check_rule(const SecretRuleSet& rules, const SecretRule& rule, const toml::table& examples,
                std::vector<std::string>& failures) {
  const toml::array* positives = examples["positive"].as_array();
  const toml::array* negatives = examples["negative"].as_array();
  if (positives == nullptr || positives->empty()) failures.push_back(rule.id + ": no positive");
  if (negatives == nullptr || negatives->empty()) failures.push_back(rule.id + ": no negative");
  if (positives != nullptr) {
    for (const toml::node& example : *positives) {
      const std::string text = example.at_path("text").value_or(std::string());
      const std::string expected = example.at_path("found").value_or(std::string());
      const std::vector<std::string> spans = found_by(rules, rule, text);
      if (std::find(spans.begin(), spans.end(), expected) == spans.end()) {
        failures.push_back(rule.id + ": missed " + expected);
      }
    }
  }
  if (negatives != nullptr) {
    for (const toml::node& example : *negatives) {
      const std::string text = example.value_or(std::string());
      for (const std::string& span : found_by(rules, rule, text)) {
        failures.push_back(rule.id + ": wrongly found " + span);
      }
    }
  }
}

// Checks every rule of `rules` against its examples in `examples`; the failures, one a line.
std::string example_failures(const SecretRuleSet& rules, const toml::table& examples) {
  std::vector<std::string> failures;
  std::set<std::string> ids;
  for (const SecretRule& rule : rules.rules) {
    if (!ids.insert(rule.id).second) failures.push_back(rule.id + ": duplicate id");
    const toml::table* own = examples[rule.id].as_table();
    if (own == nullptr) {
      failures.push_back(rule.id + ": no examples");
      continue;
    }
    check_rule(rules, rule, *own, failures);
  }
  for (const auto& [key, value] : examples) {
    if (!ids.contains(std::string(key.str()))) {
      failures.push_back(std::string(key.str()) + ": examples for no rule");
    }
  }
  std::string report;
  for (const std::string& failure : failures) report += failure + "\n";
  return report;
}

TEST(SecretExamples, EveryRuleFindsItsExamplesAndNoneOfItsNegatives) {
  EXPECT_EQ(example_failures(force_secret_rules(), read_secret_examples()), "");
}

TEST(SecretExamples, ThePrefilterNeverChangesTheCandidates) {
  const SecretRuleSet filtered = fallback_rules();
  ASSERT_NE(filtered.prefilter, nullptr);
  auto unfiltered = compile_secret_rules(embedded::secrets_toml, RuleScanners());
  ASSERT_TRUE(unfiltered.ok());
  unfiltered.value().prefilter.reset();
  for (const std::string& text : example_texts(read_secret_examples())) {
    expect_same_candidates(unfiltered.value(), filtered, text);
  }
}

TEST(SecretExamples, RulesWithoutTheirScannersFindTheSame) {
  const SecretRuleSet fallback = fallback_rules();
  for (const std::string& text : example_texts(read_secret_examples())) {
    expect_same_candidates(fallback, force_secret_rules(), text);
  }
}

// A rule added to the file with its examples and no scanner is found through the engine, next to
// the embedded rules and their examples.
TEST(SecretExamples, ARuleAddedWithoutAScannerIsFound) {
  const std::string toml = std::string(embedded::secrets_toml) + R"toml(
[[rule]]
id = "acme_deploy_token"
kind = "ACME_TOKEN"
pattern = 'acmd_[A-Za-z0-9]{30}'
)toml";
  toml::table examples = read_secret_examples();
  examples.insert("acme_deploy_token", toml::parse(R"toml(
positive = [
  { text = "ACME_TOKEN=acmd_FAKEfake0exampleFAKEfake0examp", found = "acmd_FAKEfake0exampleFAKEfake0examp" },
]
negative = ["acmd_FAKEfake0example", "acme_FAKEfake0exampleFAKEfake0examp"]
)toml"));
  auto rules = compile_secret_rules(toml);
  ASSERT_TRUE(rules.ok()) << core_error_diagnostic(rules.error());
  ASSERT_EQ(rules.value().rules.back().id, "acme_deploy_token");
  EXPECT_EQ(rules.value().rules.back().scanner, nullptr);
  EXPECT_EQ(example_failures(rules.value(), examples), "");
}

// Without its `group` line, each rule that reports a group reports its whole match: its scanner,
// declared for that group, no longer applies, and the engine finds what the plain pattern finds.
TEST(SecretExamples, ARuleWhoseGroupIsRemovedReportsItsWholeMatch) {
  const std::vector<std::string> texts = example_texts(read_secret_examples());
  for (const SecretRule& rule : force_secret_rules().rules) {
    if (rule.group == 0) continue;
    SCOPED_TRACE(rule.id);
    std::string toml(embedded::secrets_toml);
    const std::size_t own = toml.find("id = \"" + rule.id + "\"");
    const std::size_t group = toml.find("\ngroup = ", own);
    ASSERT_NE(group, std::string::npos);
    toml.erase(group, toml.find('\n', group + 1) - group);
    auto changed = compile_secret_rules(toml);
    ASSERT_TRUE(changed.ok());
    const auto changed_rule =
        std::find_if(changed.value().rules.begin(), changed.value().rules.end(),
                     [&](const SecretRule& other) { return other.id == rule.id; });
    EXPECT_EQ(changed_rule->group, 0u);
    EXPECT_EQ(changed_rule->scanner, nullptr);
    const SecretRuleSet plain = fallback_rules(toml);
    bool whole_matches = false;
    for (const std::string& text : texts) {
      expect_same_candidates(plain, changed.value(), text);
      const std::vector<std::string> before = found_by(force_secret_rules(), rule, text);
      whole_matches = whole_matches || found_by(changed.value(), *changed_rule, text) != before;
    }
    EXPECT_TRUE(whole_matches);
  }
}

TEST(RulePrefilter, LetsEverythingThroughWhenItCannotDecide) {
  const RulePrefilter refused({"abc", "("});
  EXPECT_EQ(refused.may_match("xyz"), (std::vector<bool>{true, true}));
  const RulePrefilter usable({"abc", "x+"});
  EXPECT_EQ(usable.may_match("xyz"), (std::vector<bool>{false, true}));
  EXPECT_EQ(usable.may_match(""), (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace tavel
