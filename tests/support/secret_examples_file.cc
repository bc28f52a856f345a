/*
 * Reads the rule-expectation TOML file and turns each of its tables into a StatedRule, in the
 * order the tables are written in the file rather than toml++'s key order.
 */
#include "secret_examples_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace tavel::test_support {

toml::table read_secret_examples() {
  // TAVEL_TEST_DATA overrides the directory; when it is unset, tests/data is taken relative to the
  // working directory.
  const char* dir = std::getenv("TAVEL_TEST_DATA");
  const std::string path =
      std::string(dir != nullptr ? dir : "tests/data") + "/secrets_examples.toml";
  try {
    return toml::parse_file(path);
  } catch (const toml::parse_error& error) {
    // A parse error becomes a nonfatal test failure and an empty table, so callers go on with no
    // rules.
    ADD_FAILURE() << path << ": " << error.description();
    return {};
  }
}

std::vector<StatedRule> stated_rules(const toml::table& examples) {
  std::vector<std::pair<toml::source_index, StatedRule>> written;
  for (const auto& [id, node] : examples) {
    StatedRule stated;
    stated.id = id.str();
    stated.kind = node.at_path("kind").value<std::string>();
    // Absent keys leave kind and word_local empty, while group and confidence fall back to 0 and
    // 1.0.
    stated.group = node.at_path("group").value_or(std::size_t{0});
    stated.confidence = node.at_path("confidence").value_or(1.0f);
    stated.word_local = node.at_path("word_local").value<bool>();
    written.emplace_back(node.source().begin.line, std::move(stated));
  }
  // The table's own order is by key.
  std::stable_sort(written.begin(), written.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<StatedRule> rules;
  for (auto& [line, stated] : written) rules.push_back(std::move(stated));
  return rules;
}

}  // namespace tavel::test_support
