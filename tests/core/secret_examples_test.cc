// Every secrets rule carries synthetic examples in tests/data/secrets_examples.toml: texts its
// rule must find (with the exact span) and texts it must not. A rule without both kinds of example
// is a rule nobody has checked, so it fails too. Failures are collected for all rules at once.
// The same texts check that the prefilter never changes what the rules find.
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "detectors/secrets.h"

namespace tavel {

namespace embedded {
extern const std::string_view secrets_toml;
}

namespace {

std::string examples_path() {
  const char* dir = std::getenv("TAVEL_TEST_DATA");
  return std::string(dir != nullptr ? dir : "tests/data") + "/secrets_examples.toml";
}

toml::table read_examples() {
  try {
    return toml::parse_file(examples_path());
  } catch (const toml::parse_error& error) {
    ADD_FAILURE() << examples_path() << ": " << error.description();
    return {};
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

// Spans of `rule_id`'s candidates over `text`, as texts.
std::vector<std::string> found_by(const SecretRule& rule, std::string_view text) {
  std::vector<std::string> spans;
  for (const Candidate& c : detect_secrets(force_secret_rules(), text).candidates) {
    if (c.detector == "secret:" + rule.id) {
      spans.emplace_back(text.substr(c.start, c.end - c.start));
    }
  }
  return spans;
}

void check_rule(const SecretRule& rule, const toml::table& examples,
                std::vector<std::string>& failures) {
  const toml::array* positives = examples["positive"].as_array();
  const toml::array* negatives = examples["negative"].as_array();
  if (positives == nullptr || positives->empty()) failures.push_back(rule.id + ": no positive");
  if (negatives == nullptr || negatives->empty()) failures.push_back(rule.id + ": no negative");
  if (positives != nullptr) {
    for (const toml::node& example : *positives) {
      const std::string text = example.at_path("text").value_or(std::string());
      const std::string expected = example.at_path("found").value_or(std::string());
      const std::vector<std::string> spans = found_by(rule, text);
      if (std::find(spans.begin(), spans.end(), expected) == spans.end()) {
        failures.push_back(rule.id + ": missed " + expected);
      }
    }
  }
  if (negatives != nullptr) {
    for (const toml::node& example : *negatives) {
      const std::string text = example.value_or(std::string());
      for (const std::string& span : found_by(rule, text)) {
        failures.push_back(rule.id + ": wrongly found " + span);
      }
    }
  }
}

TEST(SecretExamples, EveryRuleFindsItsExamplesAndNoneOfItsNegatives) {
  const toml::table examples = read_examples();
  std::vector<std::string> failures;
  std::set<std::string> ids;
  for (const SecretRule& rule : force_secret_rules().rules) {
    if (!ids.insert(rule.id).second) failures.push_back(rule.id + ": duplicate id");
    const toml::table* own = examples[rule.id].as_table();
    if (own == nullptr) {
      failures.push_back(rule.id + ": no examples");
      continue;
    }
    check_rule(rule, *own, failures);
  }
  for (const auto& [key, value] : examples) {
    if (!ids.contains(std::string(key.str()))) {
      failures.push_back(std::string(key.str()) + ": examples for no rule");
    }
  }
  std::string report;
  for (const std::string& failure : failures) report += failure + "\n";
  EXPECT_TRUE(failures.empty()) << report;
}

TEST(SecretExamples, ThePrefilterNeverChangesTheCandidates) {
  auto unfiltered = compile_secret_rules(embedded::secrets_toml);
  ASSERT_TRUE(unfiltered.ok());
  unfiltered.value().prefilter.reset();
  for (const std::string& text : example_texts(read_examples())) {
    const auto expected = detect_secrets(unfiltered.value(), text).candidates;
    const auto actual = detect_secrets(force_secret_rules(), text).candidates;
    ASSERT_EQ(actual.size(), expected.size()) << text;
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_EQ(actual[i].detector, expected[i].detector);
      EXPECT_EQ(actual[i].start, expected[i].start);
      EXPECT_EQ(actual[i].end, expected[i].end);
    }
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
