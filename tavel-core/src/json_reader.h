// A strict JSON reader for the model server's replies, and the pieces record readers build on.
//
// General-purpose JSON libraries keep the last of two equal keys and forget where a value lay;
// the replies of the model server must instead be refused when a member is given twice, and the
// message must say where ("duplicate field `name` at line 1 column 31"). So the reader keeps every
// member of an object in document order, with the position of each key and value. Messages
// follow the usual wording of JSON readers but never quote the text that was read: a reply may
// hold pieces of the analysed text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/result.h"

namespace tavel {

// Line from 1; column in bytes from the start of the line, 0 before its first byte.
struct JsonPosition {
  std::size_t line = 1;
  std::size_t column = 0;
};

struct JsonMember;

struct JsonValue {
  enum class Type { kNull, kBoolean, kNumber, kString, kArray, kObject };

  Type type = Type::kNull;
  bool boolean = false;
  std::string text;  // a string's decoded value, or a number as written
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  // in document order, duplicates kept
  // Where a wrong type is reported: just past a scalar, just past the opening bracket of an
  // array or object.
  JsonPosition at;
  JsonPosition end;  // just past the value
};

struct JsonMember {
  std::string key;
  JsonPosition key_end;
  JsonValue value;
};

// The message with its position: "{message} at line {line} column {column}".
std::string json_error(std::string_view message, JsonPosition position);

// Reads the whole text as one JSON value (RFC 8259), white space allowed around it; anything
// else after it is an error. Nesting deeper than 128 levels is refused. Strings must be valid
// UTF-8. The error is a message with its position.
Result<JsonValue, std::string> parse_json(std::string_view text);

// The members of one record: an object whose known members appear at most once.
class JsonRecord {
 public:
  // Fails with "invalid type: {found}, expected struct {record}" unless `value` is an object, and
  // with "duplicate field `{name}`" at the second occurrence of any of `fields`. `value` must
  // outlive the record.
  static Result<JsonRecord, std::string> open(const JsonValue& value, std::string_view record,
                                              std::initializer_list<std::string_view> fields);

  // The member's value, or nullptr when it is absent.
  const JsonValue* find(std::string_view name) const;
  // The member's value, or "missing field `{name}`" at the end of the object.
  Result<const JsonValue*, std::string> require(std::string_view name) const;

 private:
  explicit JsonRecord(const JsonValue& object) : object_(&object) {}

  const JsonValue* object_;
};

// "invalid type: {found}, expected {expected}" at the value's position.
std::string json_type_error(const JsonValue& value, std::string_view expected);

Result<std::string, std::string> read_json_string(const JsonValue& value);
Result<const std::vector<JsonValue>*, std::string> read_json_array(const JsonValue& value);
// A non-negative integer that fits in 64 bits.
Result<std::uint64_t, std::string> read_json_u64(const JsonValue& value);
// Any number, rounded to a 32-bit float; null reads as absent.
Result<std::optional<float>, std::string> read_json_optional_f32(const JsonValue& value);

}  // namespace tavel
