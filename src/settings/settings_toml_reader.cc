// The TOML form's node for the shared record readers. toml++ keeps a table's members sorted by
// key, so a table is visited in the order of its keys' positions in the text instead: the first
// error met is then the first in the text.

#include "settings/settings_toml_reader.h"

#include <toml++/toml.h>

#include <algorithm>
#include <vector>

#include "settings/float_text.h"
#include "settings/settings_records.h"
#include "settings/toml_error_text.h"
#include "settings/toml_nesting.h"
#include "settings/value_messages.h"

namespace tavel {
namespace {

// The position lines when the region has a position, else the message with the key path.
std::string located_error(std::string_view text, const toml::source_region& region,
                          std::string_view message, const std::string& key_path) {
  // A zero line means the region has no position. Then the message is followed by the key path
  // line, or by nothing but its line feed when the path is empty, as for the root node.
  if (region.begin.line > 0) {
    // toml++ lines and columns are 1-based, as TextSpan expects.
    const TextSpan span{region.begin.line, region.begin.column, region.end.line, region.end.column};
    return toml_error_text(text, span, message);
  }
  std::string out(message);
  out += '\n';
  if (!key_path.empty()) out += "in `" + key_path + "`\n";
  return out;
}

// Orders by line, then by column. Equal positions compare false, so stable_sort keeps such members
// in toml++'s order.
bool comes_before(const toml::source_position& a, const toml::source_position& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

class TomlNode final : public SettingsNode {
 public:
  // `key` names this node in its parent table; it is empty for an array element and the root.
  TomlNode(const toml::node& node, std::string_view text, const TomlNode* parent,
           std::string_view key)
      : node_(node), text_(text), parent_(parent), key_(key) {}

  // Dates and times, which the settings never use, map to kOther.
  Type type() const override {
    switch (node_.type()) {
      case toml::node_type::boolean:
        return Type::kBoolean;
      case toml::node_type::integer:
        return Type::kInteger;
      case toml::node_type::floating_point:
        return Type::kFloat;
      case toml::node_type::string:
        return Type::kString;
      case toml::node_type::array:
        return Type::kArray;
      case toml::node_type::table:
        return Type::kTable;
      default:  // dates and times
        return Type::kOther;
    }
  }

  // Each typed accessor must be called only after type() reports the matching type, because the
  // as_* pointer is dereferenced directly.
  bool boolean() const override { return node_.as_boolean()->get(); }

  // A negative TOML integer gives nullopt instead of wrapping: -1 yields nullopt and 5 yields 5.
  std::optional<std::uint64_t> non_negative_integer() const override {
    const std::int64_t value = node_.as_integer()->get();
    if (value < 0) return std::nullopt;
    return static_cast<std::uint64_t>(value);
  }

  // An integer is accepted where a number is wanted and converted, so `threshold = 3` reads as
  // 3.0.
  double number() const override {
    if (const auto* integer = node_.as_integer()) return static_cast<double>(integer->get());
    return node_.as_floating_point()->get();
  }

  const std::string& string() const override { return node_.as_string()->get(); }

  // Only for tables and arrays: anything else reaches a null as_array().
  std::size_t size() const override {
    if (const auto* table = node_.as_table()) return table->size();
    return node_.as_array()->size();
  }

  // The visitor runs on each element or member and stops at the first failing status, returning it
  // unchanged. The child nodes are temporaries, so the visitor must not keep them past its call.
  ReadStatus visit(const Visitor& visitor) const override {
    if (const auto* array = node_.as_array()) {
      for (const toml::node& element : *array) {
        // An element has an empty key, so it adds nothing to the key path of the nodes below it.
        ReadStatus status = visitor({}, TomlNode(element, text_, this, {}));
        if (!status) return status;
      }
      return Unit{};
    }
    // Members are collected as pointers and ordered by where their keys start in the text. With "b
    // = -1\na = -1", toml++ yields a first, but b's error is the one reported.
    std::vector<std::pair<const toml::key*, const toml::node*>> members;
    for (const auto& [key, value] : *node_.as_table()) members.emplace_back(&key, &value);
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
      return comes_before(a.first->source().begin, b.first->source().begin);
    });
    for (const auto& [key, value] : members) {
      ReadStatus status = visitor(key->str(), TomlNode(*value, text_, this, key->str()));
      if (!status) return status;
    }
    return Unit{};
  }

  // The value's own text goes into the messages. Integers keep their exact decimal form, and
  // floats use the writer's plain text.
  std::string describe() const override {
    switch (type()) {
      case Type::kBoolean:
        return describe_boolean(boolean());
      case Type::kInteger:
        return describe_integer(std::to_string(node_.as_integer()->get()));
      case Type::kFloat:
        return describe_float(plain_float_text(number()));
      case Type::kString:
        return describe_string(string());
      case Type::kArray:
        return "sequence";
      default:  // tables, and dates and times, which the form reads as tables
        return "map";
    }
  }

  // The error points at this node's own source region. The key path is used only when that region
  // has no position.
  std::string error(std::string_view message) const override {
    return located_error(text_, node_.source(), message, key_path());
  }

  // Only an empty table or an empty array counts as a unit; scalars never do.
  bool is_unit() const override {
    if (const auto* table = node_.as_table()) return table->empty();
    if (const auto* array = node_.as_array()) return array->empty();
    return false;
  }

  std::string not_a_mode_error() const override { return error("wanted string or table"); }

  bool allows_surplus_values() const override { return true; }

 private:
  // The dotted keys from the root to this node.
  std::string key_path() const {
    // The path is built from this node up to the root, each non-empty key being prepended. A
    // `value` inside an element of `dictionary` gives "dictionary.value".
    std::string path;
    for (const TomlNode* node = this; node != nullptr; node = node->parent_) {
      if (node->key_.empty()) continue;
      path = path.empty() ? std::string(node->key_) : std::string(node->key_) + "." + path;
    }
    return path;
  }

  // These are references and views only: the parsed table, the text and the parent node must
  // outlive this node.
  const toml::node& node_;
  std::string_view text_;
  const TomlNode* parent_;
  std::string_view key_;
};

// Both toml++ builds give the same result. With exceptions, parse throws parse_error; without, it
// returns a parse_result. Either way the error becomes located text with no key path.
Result<toml::table, std::string> parse_toml(std::string_view text) {
#if TOML_EXCEPTIONS
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& error) {
    return fail(located_error(text, error.source(), error.description(), {}));
  }
#else
  toml::parse_result result = toml::parse(text);
  if (!result) {
    const toml::parse_error& error = result.error();
    return fail(located_error(text, error.source(), error.description(), {}));
  }
  return std::move(result).table();
#endif
}

}  // namespace

// Nesting depth is checked on the raw text before parsing, so toml++ never sees a text deeper than
// kMaxTomlNesting.
Result<TavelConfig, std::string> settings_from_toml(std::string_view text) {
  // `at` is a byte offset, and character_span_at turns it into a one-character span for the caret.
  if (const auto at = excessive_toml_nesting(text, kMaxTomlNesting)) {
    return fail(toml_error_text(text, character_span_at(text, *at),
                                "imbrication trop profonde : plus de " +
                                    std::to_string(kMaxTomlNesting) +
                                    " niveaux de tables et de tableaux"));
  }
  Result<toml::table, std::string> root = parse_toml(text);
  if (!root) return fail(std::move(root.error()));
  TavelConfig config;
  // The root node has no parent and no key, and the record starts default-constructed before
  // read_settings fills in what the text holds.
  ReadStatus status = read_settings(TomlNode(root.value(), text, nullptr, {}), config);
  if (!status) return fail(std::move(status.error()));
  return config;
}

TavelConfig clone_settings(const TavelConfig& config) { return config; }

}  // namespace tavel
