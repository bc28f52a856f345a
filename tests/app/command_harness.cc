/*
 * Builds an application state from settings as start-up does and runs each command through
 * dispatch_command with a Responder whose callback records the answer. call counts answers and
 * returns whether the command was handled; ok and error wrap it and fail the test on the wrong
 * outcome, returning the text either way.
 */
#include "command_harness.h"

#include <gtest/gtest.h>

namespace tavel::test_support {

CommandHarness::CommandHarness(TavelConfig settings, std::optional<std::string> load_warning)
    : dir_("tavel-commands") {
  auto session = create_session(settings);
  if (!session.ok()) ADD_FAILURE() << core_error_text(session.error());
  state_ = std::make_unique<SharedAppState>(std::move(session.value()), std::move(settings),
                                            settings_path(), std::move(load_warning));
  context_.state = state_.get();
  // With this setup error, copy commands fail with this text, which the dispatcher test expects.
  context_.clipboard.setup_error = "pas de presse-papiers dans ce test";
}

Answer CommandHarness::call(std::string_view command, std::string_view args_json) {
  Answer answer;
  int answers = 0;
  {
    Responder responder(std::string(command), [&](Responder::Answer given) {
      ++answers;
      answer.ok = given.ok;
      answer.text = std::move(given.text);
    });
    answer.handled =
        dispatch_command(context_, command, nlohmann::json::parse(args_json), responder);
  }
  EXPECT_EQ(answers, 1) << command;
  return answer;
}

std::string CommandHarness::ok(std::string_view command, std::string_view args_json) {
  Answer answer = call(command, args_json);
  EXPECT_TRUE(answer.handled && answer.ok) << command << " failed: " << answer.text;
  return answer.text;
}

std::string CommandHarness::error(std::string_view command, std::string_view args_json) {
  Answer answer = call(command, args_json);
  EXPECT_TRUE(answer.handled && !answer.ok) << command << " succeeded: " << answer.text;
  return answer.text;
}

}  // namespace tavel::test_support
