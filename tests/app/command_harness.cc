#include "command_harness.h"

#include <gtest/gtest.h>

namespace tavel::test_support {
namespace {

class RecordingResponder final : public CommandResponder {
 public:
  explicit RecordingResponder(Answer& answer) : answer_(answer) {}
  void resolve(std::string json) override { record(true, std::move(json)); }
  void reject(std::string message) override { record(false, std::move(message)); }

 private:
  void record(bool ok, std::string text) {
    EXPECT_FALSE(answered_) << "a command answered twice";
    answered_ = true;
    answer_.ok = ok;
    answer_.text = std::move(text);
  }
  Answer& answer_;
  bool answered_ = false;
};

}  // namespace

CommandHarness::CommandHarness(TavelConfig settings, std::optional<std::string> load_warning)
    : dir_("tavel-commands") {
  auto session = create_session(settings);
  if (!session.ok()) ADD_FAILURE() << core_error_text(session.error());
  state_ = std::make_unique<SharedAppState>(std::move(session.value()), std::move(settings),
                                            settings_path(), std::move(load_warning));
  context_.state = state_.get();
  context_.clipboard.setup_error = "pas de presse-papiers dans ce test";
}

Answer CommandHarness::call(std::string_view command, std::string_view args_json) {
  Answer answer;
  RecordingResponder responder(answer);
  answer.handled = dispatch_command(context_, command, nlohmann::json::parse(args_json), responder);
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
