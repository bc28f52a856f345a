#include "detectors/secret_rule_file.h"

#include <toml++/toml.h>

#include <array>
#include <charconv>
#include <cstdint>

#include "tavel/text.h"

namespace tavel {
namespace {

constexpr std::size_t kRuleSpecFields = 5;
constexpr std::array<std::string_view, kRuleSpecFields> kFieldNames = {"id", "kind", "pattern",
                                                                       "group", "confidence"};

// A value that does not fit the record, and the node it is about (for the position).
struct ShapeError {
  std::string message;
  const toml::node* at = nullptr;
};

template <typename T>
using Read = Result<T, ShapeError>;

// The shortest form that reads back, with ".0" on an integral value.
std::string format_float(double value) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (text.find_first_of(".eni") == std::string::npos) text += ".0";
  return text;
}

// How a value is named in the messages: `string "x"`, integer `3`, floating point `1.5`, ...
std::string describe(const toml::node& node) {
  std::string out;
  switch (node.type()) {
    case toml::node_type::string:
      out = "string ";
      append_quoted(node.as_string()->get(), out);
      return out;
    case toml::node_type::integer:
      return "integer `" + std::to_string(node.as_integer()->get()) + "`";
    case toml::node_type::floating_point:
      return "floating point `" + format_float(node.as_floating_point()->get()) + "`";
    case toml::node_type::boolean:
      return std::string("boolean `") + (node.as_boolean()->get() ? "true" : "false") + "`";
    case toml::node_type::array:
      return "sequence";
    default:  // tables and dates
      return "map";
  }
}

ShapeError invalid_type(const toml::node& node, std::string_view expected) {
  return {"invalid type: " + describe(node) + ", expected " + std::string(expected), &node};
}

Read<std::string> read_string(const toml::node& node) {
  if (const auto* text = node.as_string()) return text->get();
  return fail(invalid_type(node, "a string"));
}

Read<std::size_t> read_group(const toml::node& node) {
  const auto* integer = node.as_integer();
  if (integer == nullptr) return fail(invalid_type(node, "usize"));
  if (integer->get() < 0) {
    return fail(ShapeError{"invalid value: " + describe(node) + ", expected usize", &node});
  }
  return static_cast<std::size_t>(integer->get());
}

Read<float> read_confidence(const toml::node& node) {
  if (const auto* number = node.as_floating_point()) return static_cast<float>(number->get());
  if (const auto* integer = node.as_integer()) return static_cast<float>(integer->get());
  return fail(invalid_type(node, "f32"));
}

// `fields` holds the five values in declaration order, null where absent; `rule` is the table or
// array they come from.
Read<RuleSpec> read_fields(const std::array<const toml::node*, kRuleSpecFields>& fields,
                           const toml::node& rule) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (fields[i] == nullptr) {
      return fail(ShapeError{"missing field `" + std::string(kFieldNames[i]) + "`", &rule});
    }
  }
  RuleSpec spec;
  std::string* texts[] = {&spec.id, &spec.kind, &spec.pattern};
  for (std::size_t i = 0; i < 3; ++i) {
    auto text = read_string(*fields[i]);
    if (!text) return fail(std::move(text.error()));
    *texts[i] = std::move(text.value());
  }
  if (fields[3] != nullptr) {
    auto group = read_group(*fields[3]);
    if (!group) return fail(std::move(group.error()));
    spec.group = group.value();
  }
  if (fields[4] != nullptr) {
    auto confidence = read_confidence(*fields[4]);
    if (!confidence) return fail(std::move(confidence.error()));
    spec.confidence = confidence.value();
  }
  return spec;
}

Read<RuleSpec> read_rule(const toml::node& rule) {
  std::array<const toml::node*, kRuleSpecFields> fields{};
  if (const auto* table = rule.as_table()) {
    for (std::size_t i = 0; i < kRuleSpecFields; ++i) fields[i] = table->get(kFieldNames[i]);
    return read_fields(fields, rule);
  }
  if (const auto* values = rule.as_array()) {
    if (values->size() != kRuleSpecFields) {
      return fail(ShapeError{"invalid length " + std::to_string(values->size()) +
                                 ", expected struct RuleSpec with 5 elements",
                             &rule});
    }
    for (std::size_t i = 0; i < kRuleSpecFields; ++i) fields[i] = values->get(i);
    return read_fields(fields, rule);
  }
  return fail(invalid_type(rule, "struct RuleSpec"));
}

Read<std::vector<RuleSpec>> read_rules(const toml::table& root) {
  const toml::node* rules = root.get("rule");
  if (rules == nullptr) return fail(ShapeError{"missing field `rule`", nullptr});
  const auto* list = rules->as_array();
  if (list == nullptr) return fail(invalid_type(*rules, "a sequence"));
  std::vector<RuleSpec> specs;
  specs.reserve(list->size());
  for (const toml::node& rule : *list) {
    auto spec = read_rule(rule);
    if (!spec) return fail(std::move(spec.error()));
    specs.push_back(std::move(spec.value()));
  }
  return specs;
}

std::string with_position(std::string message, const toml::source_region& where) {
  if (where.begin) {
    message += " at line " + std::to_string(where.begin.line) + ", column " +
               std::to_string(where.begin.column);
  }
  return message;
}

}  // namespace

Result<std::vector<RuleSpec>, std::string> read_rule_file(std::string_view toml_text) {
  toml::table root;
  try {
    root = toml::parse(toml_text);
  } catch (const toml::parse_error& error) {
    return fail(with_position(std::string(error.description()), error.source()));
  }
  auto rules = read_rules(root);
  if (!rules) {
    ShapeError& error = rules.error();
    if (error.at == nullptr) return fail(std::move(error.message));
    return fail(with_position(std::move(error.message), error.at->source()));
  }
  return std::move(rules.value());
}

}  // namespace tavel
