/*
 * Reads the anonymize request and manual entities from JSON in either an object form or a
 * positional array form. The array form is checked for length first and then read by position. The
 * object form walks its members, skips unknown keys and stops at the first bad value, and checks
 * required fields only after the walk. Lists go through one generic reader that takes the element
 * reader as a function pointer, and every error is a message built by the value_messages helpers.
 */
#include "commands/arguments.h"

#include "settings/settings_json.h"
#include "settings/value_messages.h"

namespace tavel {
namespace {

using Json = nlohmann::json;

// A JSON array whose every element `read_element` accepts; the first refusal is the error.
template <typename T>
Result<std::vector<T>, std::string> read_list(const Json& value,
                                              Result<T, std::string> (*read_element)(const Json&)) {
  // A non-array fails here, before anything is reserved, with "a sequence" as the expected type.
  if (!value.is_array()) return fail(invalid_type_message(describe_json(value), "a sequence"));
  std::vector<T> items;
  items.reserve(value.size());
  for (const Json& element : value) {
    auto item = read_element(element);
    // The first failing element ends the read: later elements are not examined and no partial list
    // is returned.
    if (!item.ok()) return fail(std::move(item.error()));
    items.push_back(std::move(item.value()));
  }
  return items;
}

Result<std::vector<std::string>, std::string> read_text_list(const Json& value) {
  return read_list<std::string>(value, read_text_argument);
}

Result<std::vector<ManualEntity>, std::string> read_manual_entities(const Json& value) {
  return read_list<ManualEntity>(value, read_manual_entity);
}

// Array forms hold the members in field order: too few values fail with the record's size, too
// many with "fewer elements in array".
std::optional<std::string> array_length_error(const Json& value, std::size_t minimum,
                                              std::size_t maximum, std::string_view record) {
  // With minimum 1, maximum 3 and "struct AnonymizeRequest", an empty array reports length 0
  // against "struct AnonymizeRequest with 3 elements", and four elements report length 4 against
  // "fewer elements in array".
  if (value.size() < minimum) {
    return invalid_length_message(
        value.size(), std::string(record) + " with " + std::to_string(maximum) + " elements");
  }
  if (value.size() > maximum)
    return invalid_length_message(value.size(), "fewer elements in array");
  return std::nullopt;
}

}  // namespace

Result<std::string, std::string> read_text_argument(const Json& value) {
  if (!value.is_string()) return fail(invalid_type_message(describe_json(value), "a string"));
  return value.get<std::string>();
}

Result<AnonymizeRequest, std::string> read_anonymize_request(const Json& value) {
  constexpr std::string_view kRecord = "struct AnonymizeRequest";
  AnonymizeRequest request;
  if (value.is_array()) {
    if (auto error = array_length_error(value, 1, 3, kRecord)) return fail(std::move(*error));
    auto text = read_text_argument(value[0]);
    if (!text.ok()) return fail(std::move(text.error()));
    request.text = std::move(text.value());
    // Positions that are absent leave exclusions and manual_entities at their defaults.
    if (value.size() > 1) {
      auto exclusions = read_text_list(value[1]);
      if (!exclusions.ok()) return fail(std::move(exclusions.error()));
      request.exclusions = std::move(exclusions.value());
    }
    if (value.size() > 2) {
      auto entities = read_manual_entities(value[2]);
      if (!entities.ok()) return fail(std::move(entities.error()));
      request.manual_entities = std::move(entities.value());
    }
    return request;
  }
  // Any other JSON type, such as a number, string or null, fails with the record's name as the
  // expected type.
  if (!value.is_object()) return fail(invalid_type_message(describe_json(value), kRecord));
  // Members in ascending key order (nlohmann keeps objects sorted), the first error wins.
  bool has_text = false;
  // Because the keys come sorted, {"text":5,"exclusions":7} reports the exclusions error, since
  // that key sorts first. Keys other than the three are skipped without error.
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() == "exclusions") {
      auto exclusions = read_text_list(it.value());
      if (!exclusions.ok()) return fail(std::move(exclusions.error()));
      request.exclusions = std::move(exclusions.value());
    } else if (it.key() == "manual_entities") {
      auto entities = read_manual_entities(it.value());
      if (!entities.ok()) return fail(std::move(entities.error()));
      request.manual_entities = std::move(entities.value());
    } else if (it.key() == "text") {
      auto text = read_text_argument(it.value());
      if (!text.ok()) return fail(std::move(text.error()));
      request.text = std::move(text.value());
      has_text = true;
    }
  }
  // A missing text is reported only when every member present was read without error.
  if (!has_text) return fail(missing_field_message("text"));
  return request;
}

Result<ManualEntity, std::string> read_manual_entity(const Json& value) {
  constexpr std::string_view kRecord = "struct ManualEntity";
  ManualEntity entity;
  if (value.is_array()) {
    // Exactly two elements are required, so one element names "struct ManualEntity with 2
    // elements" and three name "fewer elements in array".
    if (auto error = array_length_error(value, 2, 2, kRecord)) return fail(std::move(*error));
    auto text = read_text_argument(value[0]);
    if (!text.ok()) return fail(std::move(text.error()));
    auto kind = entity_kind_from_json(value[1]);
    if (!kind.ok()) return fail(std::move(kind.error()));
    // Positional order is the text first, then the kind.
    return ManualEntity{std::move(text.value()), std::move(kind.value())};
  }
  if (!value.is_object()) return fail(invalid_type_message(describe_json(value), kRecord));
  bool has_type = false;
  bool has_value = false;
  // "type" sorts before "value", so when both are bad the type error is the one reported.
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (it.key() == "type") {
      auto kind = entity_kind_from_json(it.value());
      if (!kind.ok()) return fail(std::move(kind.error()));
      entity.type = std::move(kind.value());
      has_type = true;
    } else if (it.key() == "value") {
      auto text = read_text_argument(it.value());
      if (!text.ok()) return fail(std::move(text.error()));
      entity.value = std::move(text.value());
      has_value = true;
    }
  }
  // The value check comes first, so an empty object reports the missing "value".
  if (!has_value) return fail(missing_field_message("value"));
  if (!has_type) return fail(missing_field_message("type"));
  return entity;
}

}  // namespace tavel
