/*
 * Tests that a Responder hands exactly one answer to its sink. The answer is the text given to ok
 * or error, or, when the Responder is released without answering, an error that names the command
 * as unknown. Recorder keeps the answers in arrival order.
 */
#include "responder.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace tavel {
namespace {

struct Recorder {
  std::vector<Responder::Answer> answers;
  Responder::Sink sink() {
    // The lambda captures this, so the Recorder must outlive every Responder that uses the sink.
    return [this](Responder::Answer answer) { answers.push_back(std::move(answer)); };
  }
};

TEST(Responder, DeliversTheOneAnswer) {
  Recorder recorder;
  {
    Responder ok("app_info", recorder.sink());
    ok.ok(R"({"app_version":"1.0.0"})");
    Responder failed("copy_output", recorder.sink());
    failed.error("copie impossible : the clipboard could not be taken");
  }
  ASSERT_EQ(recorder.answers.size(), 2u);
  EXPECT_TRUE(recorder.answers[0].ok);
  EXPECT_EQ(recorder.answers[0].text, R"({"app_version":"1.0.0"})");
  EXPECT_FALSE(recorder.answers[1].ok);
  EXPECT_EQ(recorder.answers[1].text, "copie impossible : the clipboard could not be taken");
}

TEST(Responder, ReleasedWithoutAnswerRefusesTheName) {
  Recorder recorder;
  { Responder unhandled("anonymise", recorder.sink()); }
  ASSERT_EQ(recorder.answers.size(), 1u);
  EXPECT_FALSE(recorder.answers[0].ok);
  EXPECT_EQ(recorder.answers[0].text, "commande inconnue : anonymise");
}

TEST(Responder, MovedResponderAnswersOnceFromAnotherThread) {
  Recorder recorder;
  {
    Responder responder("copy_output", recorder.sink());
    // The moved-from responder left in the outer scope is destroyed afterwards; a single recorded
    // answer shows that it does not answer again.
    std::thread([moved = std::move(responder)]() mutable { moved.ok("60"); }).join();
  }
  ASSERT_EQ(recorder.answers.size(), 1u);
  EXPECT_EQ(recorder.answers[0].text, "60");
}

}  // namespace
}  // namespace tavel
