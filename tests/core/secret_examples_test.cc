// Every secrets rule carries synthetic examples in tests/data/secrets_examples.toml: texts its
// rule must find (with the exact span) and texts it must not. A rule without both kinds of example
// is a rule nobody has checked, so it fails too. Failures are collected for all rules at once.
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "detectors/secrets.h"

namespace tavel {
namespace {

std::string examples_path() {
  const char* dir = std::getenv("TAVEL_TEST_DATA");
  return std::string(dir != nullptr ? dir : "tests/data") + "/secrets_examples.toml";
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
  toml::table examples;
  try {
    examples = toml::parse_file(examples_path());
  } catch (const toml::parse_error& error) {
    FAIL() << examples_path() << ": " << error.description();
  }
  std::vector<std::string> failures;
  std::set<std::string> ids;
  for (const SecretRule& rule : force_secret_rules()) {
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

}  // namespace
}  // namespace tavel
