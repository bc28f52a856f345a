// tests/data/secrets_examples.toml: one table per rule of the embedded rule file, in its order,
// stating what the tests expect of the loaded rule beside the rule's examples. A rule added to the
// rule file is described there alone: no test lists the rules.
#pragma once

#include <toml++/toml.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavel::test_support {

// The whole file; one that does not parse fails the calling test and reads as empty.
toml::table read_secret_examples();

// What one table states of its rule. `group` and `confidence` default as in the rule file.
struct StatedRule {
  std::string id;
  std::optional<std::string> kind;
  std::size_t group = 0;
  float confidence = 1.0f;
  std::optional<bool> word_local;
};

// The tables of `examples` in the order they are written.
std::vector<StatedRule> stated_rules(const toml::table& examples);

}  // namespace tavel::test_support
