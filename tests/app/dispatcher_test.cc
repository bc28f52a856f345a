/*
 * Runs the dispatcher through the harness: only exact command names are handled and others get the
 * "commande inconnue" refusal; without state only app_info answers; each argument error names its
 * command and key; exclude_value keeps one lower-case entry per value; and copying fails with the
 * clipboard's setup error.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include "command_harness.h"
#include "commands/command_errors.h"

namespace tavel {
namespace {

using test_support::CommandHarness;

TEST(Dispatcher, OnlyTheCommandsNamesAreHandled) {
  CommandHarness harness;
  // Each name misses a real command by spelling, case, a trailing space or emptiness, or is not a
  // command at all.
  for (std::string_view name : {"anonymise", "ANONYMIZE", "app_info ", "", "dispatch"}) {
    const auto answer = harness.call(name);
    EXPECT_FALSE(answer.handled) << name;
    EXPECT_EQ(answer.text, "commande inconnue : " + std::string(name));
  }
  EXPECT_EQ(harness.ok("app_info"), R"({"app_version":"1.0.0","core_version":"1.0.0"})");
}

TEST(Dispatcher, WithoutStateOnlyAppInfoAnswers) {
  CommandHarness harness;
  // With no state, commands that need it fail with state_not_managed_error, while app_info still
  // answers.
  harness.context().state = nullptr;
  EXPECT_EQ(harness.error("session_size"), state_not_managed_error());
  EXPECT_TRUE(harness.call("app_info").ok);
}

TEST(Dispatcher, ArgumentErrorsNameTheKeyAndCommand) {
  struct Case {
    std::string_view command;
    std::string_view args;
    std::string expected;
  };
  const auto invalid = [](std::string_view command, std::string_view key, std::string_view m) {
    return invalid_argument_error(command, key, m);
  };
  // null arguments count as missing; import_settings reads the key tomlSource, so toml_source is
  // missing; the array form of a request takes at most text, exclusions and manual_entities; a
  // manual entity needs a known type and a value; clipboard_clear_seconds must be a non-negative
  // integer, so -1 and 60.0 both fail.
  const Case cases[] = {
      {"restore", "{}", missing_argument_error("restore", "text")},
      {"restore", "null", missing_argument_error("restore", "text")},
      {"restore", R"({"text":1})",
       invalid("restore", "text", "invalid type: integer `1`, expected a string")},
      {"reveal_entity", R"({"id":null})",
       invalid("reveal_entity", "id", "invalid type: null, expected a string")},
      {"import_settings", R"({"toml_source":"x"})",
       missing_argument_error("import_settings", "tomlSource")},
      {"anonymize", R"({"request":{"texte":"a"}})",
       invalid("anonymize", "request", "missing field `text`")},
      {"anonymize", R"({"request":"a"})",
       invalid("anonymize", "request",
               "invalid type: string \"a\", expected struct AnonymizeRequest")},
      {"anonymize", R"({"request":[]})",
       invalid("anonymize", "request",
               "invalid length 0, expected struct AnonymizeRequest with 3 elements")},
      {"anonymize", R"({"request":["a",[],[],1]})",
       invalid("anonymize", "request", "invalid length 4, expected fewer elements in array")},
      {"anonymize", R"({"request":{"text":"a","exclusions":null}})",
       invalid("anonymize", "request", "invalid type: null, expected a sequence")},
      {"anonymize", R"({"request":{"text":"a","manual_entities":[{"value":"x","type":"ip"}]}})",
       invalid("anonymize", "request", "type d'entité inconnu : ip")},
      {"anonymize", R"({"request":{"text":"a","manual_entities":[["x"]]}})",
       invalid("anonymize", "request",
               "invalid length 1, expected struct ManualEntity with 2 elements")},
      {"anonymize", R"({"request":{"text":"a","manual_entities":[{"type":"org"}]}})",
       invalid("anonymize", "request", "missing field `value`")},
      {"save_settings", R"({"config":{"clipboard_clear_seconds":-1}})",
       invalid("save_settings", "config", "invalid value: integer `-1`, expected u64")},
      {"save_settings", R"({"config":{"clipboard_clear_seconds":60.0}})",
       invalid("save_settings", "config", "invalid type: floating point `60.0`, expected u64")},
  };
  // A fresh harness per case keeps one case's state from reaching the next.
  for (const auto& c : cases) {
    CommandHarness harness;
    EXPECT_EQ(harness.error(c.command, c.args), c.expected) << c.command << " " << c.args;
  }
}

TEST(Dispatcher, ExcludeValueStoresOneLowerCaseEntry) {
  CommandHarness harness;
  // Both spellings lower-case to the same value, non-ASCII "É" included, so the second call adds
  // nothing.
  EXPECT_EQ(harness.ok("exclude_value", R"({"value":"ÉCOLE.Example"})"), "null");
  EXPECT_EQ(harness.ok("exclude_value", R"({"value":"école.example"})"), "null");
  auto state = lock_app_state(harness.state());
  EXPECT_EQ(state->session.excluded_values.size(), 1u);
  EXPECT_TRUE(state->session.excluded_values.contains("école.example"));
}

TEST(Dispatcher, CopyWithoutClipboardServiceFails) {
  CommandHarness harness;
  EXPECT_EQ(harness.error("copy_output", R"({"text":"x"})"),
            "copie impossible : pas de presse-papiers dans ce test");
}

}  // namespace
}  // namespace tavel
