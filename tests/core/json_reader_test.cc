#include "json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace tavel {
namespace {

TEST(ParseJson, ReadsEveryKindOfValue) {
  const auto parsed = parse_json(
      " {\"a\":[null,true,false,-0,1.5e3,\"x\\u00e9\\ud83d\\ude00\\n\\\"\\\\\\/\\t\u00e0\"],"
      "\"b\":{},\"a\":[]}\r\n");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  const JsonValue& root = parsed.value();
  ASSERT_EQ(root.type, JsonValue::Type::kObject);
  ASSERT_EQ(root.members.size(), 3u);
  EXPECT_EQ(root.members[0].key, "a");
  EXPECT_EQ(root.members[2].key, "a") << "duplicates are kept, in document order";
  const auto& items = root.members[0].value.items;
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].type, JsonValue::Type::kNull);
  EXPECT_TRUE(items[1].boolean);
  EXPECT_FALSE(items[2].boolean);
  EXPECT_EQ(items[3].text, "-0");
  EXPECT_EQ(items[4].text, "1.5e3");
  EXPECT_EQ(items[5].text, "x\u00e9\U0001F600\n\"\\/\t\u00e0");
  EXPECT_EQ(root.members[1].value.type, JsonValue::Type::kObject);
}

TEST(ParseJson, RefusesAnythingButOneValueWithItsPosition) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"Voici les entit\u00e9s.", "expected value at line 1 column 1"},
      {"```json\n{}\n```", "expected value at line 1 column 1"},
      {"{} et voil\u00e0", "trailing characters at line 1 column 4"},
      {"{}{}", "trailing characters at line 1 column 3"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected value at line 1 column 4"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {R"({"a":1, )", "EOF while parsing an object at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 3"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12g4")", "invalid escape at line 1 column 6"},
      {R"("\u+123")", "invalid escape at line 1 column 4"},
      {R"("\u12)", "EOF while parsing a string at line 1 column 5"},
      {R"("\ud800")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\udc00")", "lone trailing surrogate in hex escape at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xc3\"", "invalid unicode code point at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"[\n1,\n  x]", "expected value at line 3 column 3"},
  };
  for (const auto& [text, message] : cases) {
    const auto parsed = parse_json(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.error(), message) << text;
  }
}

TEST(ParseJson, LimitsNesting) {
  EXPECT_TRUE(parse_json(std::string(128, '[') + std::string(128, ']')).ok());
  const auto deep = parse_json(std::string(129, '[') + std::string(129, ']'));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonRecord, OnlyKnownMembersMustBeUnique) {
  const auto parsed = parse_json(R"({"x":1,"x":2,"name":"a","size":[]})");
  ASSERT_TRUE(parsed.ok());
  const auto record = JsonRecord::open(parsed.value(), "ModelInfo", {"name", "size"});
  ASSERT_TRUE(record.ok());
  EXPECT_EQ(record.value().find("x")->text, "1");
  EXPECT_EQ(record.value().find("absent"), nullptr);
  const auto missing = record.value().require("digest");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "missing field `digest` at line 1 column 34");
  EXPECT_EQ(read_json_u64(*record.value().find("size")).error(),
            "invalid type: sequence, expected u64 at line 1 column 32");
}

TEST(ReadJsonOptionalF32, AcceptsAnyNumberOrNull) {
  const auto read = [](std::string_view text) {
    return read_json_optional_f32(parse_json(text).value());
  };
  EXPECT_EQ(read("null").value(), std::nullopt);
  EXPECT_EQ(read("1").value(), 1.0f);
  EXPECT_EQ(read("-0.25").value(), -0.25f);
  EXPECT_EQ(read("1e39").value(), std::numeric_limits<float>::infinity());
  EXPECT_EQ(read("\"0.5\"").error(), "invalid type: string, expected f32 at line 1 column 5");
  EXPECT_EQ(read("true").error(), "invalid type: boolean, expected f32 at line 1 column 4");
}

}  // namespace
}  // namespace tavel
