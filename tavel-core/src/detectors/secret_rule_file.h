// Reading of the secrets rule file: TOML text in, the rule specifications out, nothing compiled.
//
// The root holds `rule`, an array whose elements are tables with the keys `id`, `kind`, `pattern`
// and optionally `group` and `confidence`, or arrays of those five values in that order. Unknown
// keys, at the root or in a rule, are ignored; types are strict.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/result.h"

namespace tavel {

struct RuleSpec {
  std::string id;
  std::string kind;
  std::string pattern;
  std::optional<std::size_t> group;
  std::optional<float> confidence;
};

// The rules in file order, or the reader's description of the first failure: a TOML syntax error
// (repeated keys included) or a value that does not fit the record ("missing field `id`",
// "invalid type: …, expected …", "invalid length 3, expected struct RuleSpec with 5 elements"),
// followed by the line and column where it stands.
Result<std::vector<RuleSpec>, std::string> read_rule_file(std::string_view toml_text);

}  // namespace tavel
