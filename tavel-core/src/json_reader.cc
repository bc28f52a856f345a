/*
 * Parses JSON text into a JsonValue tree that keeps every object member in document order along
 * with positions, and offers typed readers over that tree. One Parser walks the text once by
 * recursive descent, tracking the byte offset, the current line and where that line began, so each
 * error carries a line and column. The first failure stores its message and every caller unwinds
 * by returning false. JsonRecord::open checks a parsed object for repeated known keys before find
 * and require look members up, and the read_json_* functions turn one value into a C++ type or a
 * typed error.
 */
#include "json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "tavel/text.h"

namespace tavel {
namespace {

// Containers at depth 0 through 127 are accepted, so 128 nested levels parse and a bracket opened
// at depth 128 is refused.
constexpr int kMaxDepth = 128;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Only valid number text reaches here, so lacking '.', 'e' and 'E' means an integer literal; "-0"
// counts as one.
bool is_integer_literal(std::string_view number) {
  return number.find_first_of(".eE") == std::string_view::npos;
}

// Recursive descent over the text. Every parse_* function leaves the position just past what it
// read and returns false after recording an error at the offending byte (counted as read).
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<JsonValue, std::string> parse_document() {
    JsonValue value;
    if (!parse_value(value, 0)) return fail(std::move(error_));
    skip_white_space();
    if (!at_end()) {
      ++pos_;
      error("trailing characters");
      return fail(std::move(error_));
    }
    return value;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  char peek() const { return text_[pos_]; }
  // The column is the number of bytes read since the last newline.
  JsonPosition position() const { return {line_, pos_ - line_start_}; }

  // Always returns false, so callers can write `return error(...)`.
  bool error(std::string_view message) {
    error_ = json_error(message, position());
    return false;
  }

  // Only '\n' starts a new line, and '\r' counts as plain white space on the current line.
  void skip_white_space() {
    while (!at_end()) {
      const char c = peek();
      if (c == '\n') {
        ++pos_;
        ++line_;
        line_start_ = pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        return;
      }
    }
  }

  bool parse_value(JsonValue& out, int depth) {
    skip_white_space();
    if (at_end()) return error("EOF while parsing a value");
    const char c = peek();
    if (c == '"') {
      ++pos_;
      out.type = JsonValue::Type::kString;
      if (!parse_string(out.text)) return false;
      // For a string, `at` and `end` both lie just past the closing quotation mark.
      out.at = out.end = position();
      return true;
    }
    if (c == '[' || c == '{') {
      if (depth >= kMaxDepth) {
        ++pos_;
        return error("recursion limit exceeded");
      }
      return c == '[' ? parse_array(out, depth) : parse_object(out, depth);
    }
    if (c == '-' || is_digit(c)) return parse_number(out);
    if (c == 't') return parse_literal("true", JsonValue::Type::kBoolean, out);
    if (c == 'f') return parse_literal("false", JsonValue::Type::kBoolean, out);
    if (c == 'n') return parse_literal("null", JsonValue::Type::kNull, out);
    // An unknown first byte is consumed before the error, keeping the rule that the offending byte
    // counts as read.
    ++pos_;
    return error("expected value");
  }

  // Consumes the mismatching byte, so "trux" reports "expected value" at column 4, while "tru" at
  // the end of the text reports EOF.
  bool parse_literal(std::string_view literal, JsonValue::Type type, JsonValue& out) {
    for (char expected : literal) {
      if (at_end()) return error("EOF while parsing a value");
      if (text_[pos_++] != expected) return error("expected value");
    }
    out.type = type;
    out.boolean = literal == "true";
    out.at = out.end = position();
    return true;
  }

  // At least one digit is required, and a non-digit is consumed before the error.
  bool parse_digits() {
    if (at_end()) return error("EOF while parsing a value");
    if (!is_digit(peek())) {
      ++pos_;
      return error("invalid number");
    }
    while (!at_end() && is_digit(peek())) ++pos_;
    return true;
  }

  // Checks the RFC 8259 number grammar without converting it. The text is kept as written, and the
  // typed readers convert it later.
  bool parse_number(JsonValue& out) {
    const std::size_t start = pos_;
    if (peek() == '-') ++pos_;
    if (!at_end() && peek() == '0') {
      ++pos_;
      // A leading zero followed by another digit is refused: "01" fails at column 2.
      if (!at_end() && is_digit(peek())) {
        ++pos_;
        return error("invalid number");
      }
    } else if (!parse_digits()) {
      return false;
    }
    if (!at_end() && peek() == '.') {
      ++pos_;
      if (!parse_digits()) return false;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
      if (!parse_digits()) return false;
    }
    out.type = JsonValue::Type::kNumber;
    out.text = std::string(text_.substr(start, pos_ - start));
    out.at = out.end = position();
    return true;
  }

  // Reads up to four hexadecimal digits into a 16-bit value and advances over those it read. Fewer
  // than four is an EOF error if the text ended there, and otherwise the next byte is consumed and
  // reported as an invalid escape.
  bool parse_hex4(char32_t& value) {
    const std::string_view digits = text_.substr(pos_, 4);
    std::uint16_t number = 0;
    const char* end = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16).ptr;
    pos_ += static_cast<std::size_t>(end - digits.data());
    if (end != digits.data() + 4) {
      if (at_end()) return error("EOF while parsing a string");
      ++pos_;
      return error("invalid escape");
    }
    value = number;
    return true;
  }

  bool parse_unicode_escape(std::string& out) {
    char32_t code_point = 0;
    if (!parse_hex4(code_point)) return false;
    if (code_point >= 0xDC00 && code_point < 0xE000) {
      return error("lone trailing surrogate in hex escape");
    }
    if (code_point >= 0xD800 && code_point < 0xDC00) {
      // Nothing after the first escape is consumed here, so the error points just past it.
      if (text_.substr(pos_, 2) != "\\u") return error("lone leading surrogate in hex escape");
      pos_ += 2;
      char32_t trailing = 0;
      if (!parse_hex4(trailing)) return false;
      if (trailing < 0xDC00 || trailing >= 0xE000) {
        return error("lone leading surrogate in hex escape");
      }
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (trailing - 0xDC00);
    }
    append_utf8(code_point, out);
    return true;
  }

  bool parse_escape(std::string& out) {
    if (at_end()) return error("EOF while parsing a string");
    switch (text_[pos_++]) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return parse_unicode_escape(out);
      default:
        return error("invalid escape");
    }
  }

  // Starts just past the opening quotation mark.
  bool parse_string(std::string& out) {
    for (;;) {
      if (at_end()) return error("EOF while parsing a string");
      // Casting to unsigned char keeps bytes from 0x80 up out of the control-character branch.
      const auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        ++pos_;
        if (!parse_escape(out)) return false;
      } else if (c < 0x20) {
        ++pos_;
        return error("control character (\\u0000-\\u001F) found while parsing a string");
      } else if (c < 0x80) {
        out += static_cast<char>(c);
        ++pos_;
      } else {
        std::size_t length = 0;
        // Only a U+FFFD result spanning one byte is taken as invalid, so a well-formed three-byte
        // U+FFFD in the text is copied like any other sequence.
        if (decode_utf8(text_, pos_, &length) == 0xFFFD && length == 1) {
          ++pos_;
          return error("invalid unicode code point");
        }
        out.append(text_.substr(pos_, length));
        pos_ += length;
      }
    }
  }

  // Reads the opening bracket and the white space after it; `closed` tells whether the closing
  // bracket followed at once.
  bool open_container(JsonValue& out, JsonValue::Type type, char close, std::string_view eof,
                      bool& closed) {
    // A container's `at` lies just past its opening bracket, and an empty container gets its `end`
    // at once.
    ++pos_;
    out.type = type;
    out.at = position();
    skip_white_space();
    if (at_end()) return error(eof);
    closed = peek() == close;
    if (closed) {
      ++pos_;
      out.end = position();
    }
    return true;
  }

  // After an element: the closing bracket (`closed` set), or a comma that the closing bracket
  // does not follow.
  bool next_element(JsonValue& out, char close, std::string_view eof, std::string_view expected,
                    bool& closed) {
    skip_white_space();
    if (at_end()) return error(eof);
    // The byte is consumed before it is judged, so a wrong separator is reported just past itself.
    const char c = text_[pos_++];
    closed = c == close;
    if (closed) {
      out.end = position();
      return true;
    }
    if (c != ',') return error(expected);
    skip_white_space();
    // "[1,]" fails with "trailing comma" at column 4.
    if (!at_end() && peek() == close) {
      ++pos_;
      return error("trailing comma");
    }
    return true;
  }

  bool parse_array(JsonValue& out, int depth) {
    constexpr std::string_view kEof = "EOF while parsing a list";
    bool closed = false;
    if (!open_container(out, JsonValue::Type::kArray, ']', kEof, closed)) return false;
    while (!closed) {
      JsonValue item;
      if (!parse_value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
      if (!next_element(out, ']', kEof, "expected `,` or `]`", closed)) return false;
    }
    return true;
  }

  bool parse_object(JsonValue& out, int depth) {
    constexpr std::string_view kEof = "EOF while parsing an object";
    bool closed = false;
    if (!open_container(out, JsonValue::Type::kObject, '}', kEof, closed)) return false;
    while (!closed) {  // white space is already skipped here
      if (at_end()) return error(kEof);
      // Anything other than a quotation mark where a key should start is an error, including a
      // closing brace after a comma, which the trailing-comma check already caught.
      if (text_[pos_++] != '"') return error("key must be a string");
      JsonMember member;
      if (!parse_string(member.key)) return false;
      // The position stored here is where a duplicate key is later reported.
      member.key_end = position();
      skip_white_space();
      if (at_end()) return error(kEof);
      if (text_[pos_++] != ':') return error("expected `:`");
      if (!parse_value(member.value, depth + 1)) return false;
      out.members.push_back(std::move(member));
      if (!next_element(out, '}', kEof, "expected `,` or `}`", closed)) return false;
    }
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
  std::string error_;
};

std::string_view type_name(const JsonValue& value) {
  switch (value.type) {
    case JsonValue::Type::kNull:
      return "null";
    case JsonValue::Type::kBoolean:
      return "boolean";
    case JsonValue::Type::kNumber:
      return is_integer_literal(value.text) ? "integer" : "floating point";
    case JsonValue::Type::kString:
      return "string";
    case JsonValue::Type::kArray:
      return "sequence";
    case JsonValue::Type::kObject:
      return "map";
  }
  // Reached only for a type value outside the enumerators.
  return "value";
}

}  // namespace

std::string json_error(std::string_view message, JsonPosition position) {
  return std::string(message) + " at line " + std::to_string(position.line) + " column " +
         std::to_string(position.column);
}

Result<JsonValue, std::string> parse_json(std::string_view text) {
  return Parser(text).parse_document();
}

Result<JsonRecord, std::string> JsonRecord::open(const JsonValue& value, std::string_view record,
                                                 std::initializer_list<std::string_view> fields) {
  if (value.type != JsonValue::Type::kObject) {
    return fail(json_type_error(value, "struct " + std::string(record)));
  }
  std::vector<bool> seen(fields.size(), false);
  for (const JsonMember& member : value.members) {
    const auto field = std::find(fields.begin(), fields.end(), member.key);
    if (field == fields.end()) continue;
    const auto index = static_cast<std::size_t>(field - fields.begin());
    if (seen[index])
      return fail(json_error("duplicate field `" + member.key + "`", member.key_end));
    seen[index] = true;
  }
  return JsonRecord(value);
}

// Linear scan that returns the first matching member; open has already refused repeats of the
// record's listed fields.
const JsonValue* JsonRecord::find(std::string_view name) const {
  for (const JsonMember& member : object_->members) {
    if (member.key == name) return &member.value;
  }
  return nullptr;
}

Result<const JsonValue*, std::string> JsonRecord::require(std::string_view name) const {
  if (const JsonValue* value = find(name)) return value;
  // Reported at the object's end, just past its closing brace.
  return fail(json_error("missing field `" + std::string(name) + "`", object_->end));
}

std::string json_type_error(const JsonValue& value, std::string_view expected) {
  return json_error(
      "invalid type: " + std::string(type_name(value)) + ", expected " + std::string(expected),
      value.at);
}

Result<std::string, std::string> read_json_string(const JsonValue& value) {
  if (value.type != JsonValue::Type::kString) return fail(json_type_error(value, "a string"));
  return value.text;
}

Result<const std::vector<JsonValue>*, std::string> read_json_array(const JsonValue& value) {
  if (value.type != JsonValue::Type::kArray) return fail(json_type_error(value, "a sequence"));
  return &value.items;
}

// "-0" reads as 0 and "-5" fails as negative. The range check comes first, so
// "18446744073709551616" and "-99999999999999999999" both report out of range.
Result<std::uint64_t, std::string> read_json_u64(const JsonValue& value) {
  if (value.type != JsonValue::Type::kNumber || !is_integer_literal(value.text)) {
    return fail(json_type_error(value, "u64"));
  }
  std::string_view digits = value.text;
  const bool negative = digits.starts_with('-');
  if (negative) digits.remove_prefix(1);
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc()) {
    return fail(json_error("invalid value: integer out of range, expected u64", value.at));
  }
  if (negative && number != 0) {
    return fail(json_error("invalid value: negative integer, expected u64", value.at));
  }
  return number;
}

// Any number form is accepted, including integers.
Result<std::optional<float>, std::string> read_json_optional_f32(const JsonValue& value) {
  if (value.type == JsonValue::Type::kNull) return std::optional<float>();
  if (value.type != JsonValue::Type::kNumber) return fail(json_type_error(value, "f32"));
  double number = 0;
  const auto [end, error] =
      std::from_chars(value.text.data(), value.text.data() + value.text.size(), number);
  // A number that from_chars cannot represent as a double, such as "1e400", is an error here.
  if (error != std::errc()) return fail(json_error("number out of range", value.at));
  constexpr double kLargest = std::numeric_limits<float>::max();
  // Values beyond the largest float saturate instead of failing: "1e39" gives +infinity and
  // "-1e39" gives -infinity. Other values are rounded by the cast.
  if (std::abs(number) > kLargest) {
    return std::optional<float>(std::copysign(std::numeric_limits<float>::infinity(), number));
  }
  return std::optional<float>(static_cast<float>(number));
}

}  // namespace tavel
