// The contextual detector's road through a run, with a detector written for the tests: it keeps
// the provisional text it was given and proposes spans of it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tavel/pipeline.h"
#include "tavel/session.h"

namespace tavel {
namespace {

// Contextual detector for the tests: each call stores the text it receives in seen, so a test can
// compare what the pipeline handed over. It returns the script's proposals together with fixed
// alerts and status.
class ScriptedDetector : public ContextDetector {
 public:
  using Script = std::function<std::vector<Candidate>(std::string_view provisional)>;

  explicit ScriptedDetector(Script propose, std::vector<Alert> alerts = {},
                            RunStatus status = RunStatus::kComplete)
      : propose_(std::move(propose)), alerts_(std::move(alerts)), status_(status) {}

  // This name must equal the detector field that over() writes, and it appears in stats.detectors
  // and in the unknown-value alert.
  std::string name() const override { return "ollama:test"; }

  DetectorOutput detect(std::string_view text) override {
    seen = std::string(text);
    return {propose_(text), alerts_, status_};
  }

  std::string seen;

 private:
  Script propose_;
  std::vector<Alert> alerts_;
  RunStatus status_;
};

// A proposal over the first occurrence of `value` in the provisional text.
Candidate over(std::string_view provisional, std::string_view value, EntityKind kind) {
  // Offsets are bytes in the provisional text: a value found at byte k yields [k, k + size), and
  // 0.7 is the confidence later read back from the entity.
  const std::size_t at = provisional.find(value);
  EXPECT_NE(at, std::string_view::npos) << value;
  return {"ollama:test", std::move(kind), at, at + value.size(), 0.7f};
}

struct ContextualRun {
  AnonymizeResult result;
  std::string provisional;
};

ContextualRun run_with(ScriptedDetector& detector, std::string text,
                       std::vector<ManualEntity> manual_entities = {}) {
  // A fresh session per run starts substitute numbering anew, which is why every expectation shows
  // index 1.
  Session session = std::move(create_session({}).value());
  const AnonymizeRequest request{std::move(text), {}, std::move(manual_entities)};
  AnonymizeResult result = anonymize_text(session, request, &detector);
  return {std::move(result), detector.seen};
}

// Must match the pipeline's wording byte for byte; count is how many proposals that run dropped.
std::string unknown_value_alert(int count) {
  return std::to_string(count) +
         " entité(s) proposée(s) par ollama:test portaient sur un substitut et ont été ignorées.";
}

// Regex, secrets, structured and entropy run first, so the contextual detector sees their
// substitutes rather than the input. Its proposals are then mapped back to input offsets.
TEST(ContextualDetector, ReadsTheProvisionalTextAndProposesInInputTerms) {
  ScriptedDetector detector([](std::string_view text) {
    return std::vector<Candidate>{over(text, "Alice", KindTag::kPerson),
                                  over(text, "Zéphyr", KindTag::kProject)};
  });
  const std::string text = "bob@corp.local écrit à Alice depuis 10.1.2.3 pour Zéphyr";
  const ContextualRun run = run_with(detector, text, {{"corp", KindTag::kOrganization}});

  // The e-mail is one longer span than the manual mark inside it.
  EXPECT_EQ(run.provisional, "user1@domain1.example écrit à Alice depuis 192.0.2.10 pour Zéphyr");
  EXPECT_EQ(run.result.text,
            "user1@domain1.example écrit à <PERSON_1> depuis 192.0.2.10 pour <PROJECT_1>");
  EXPECT_EQ(run.result.stats.detectors,
            (std::vector<std::string>{"regex", "secrets", "structured", "entropy", "ollama:test"}));
  ASSERT_EQ(run.result.entities.size(), 4u);
  // The manual corp mark lies inside the e-mail span and adds no entity of its own, which leaves
  // four: the e-mail, Alice, the IP and Zéphyr.
  const Entity& person = run.result.entities[1];
  EXPECT_EQ(person.detector, "ollama:test");
  EXPECT_EQ(person.confidence, 0.7f);
  // é and à before it take two bytes and one UTF-16 unit each.
  EXPECT_EQ(person.source_start, text.find("Alice") - 2);
  EXPECT_EQ(person.source_end, text.find("Alice") - 2 + 5);
  EXPECT_TRUE(run.result.alerts.empty());
  EXPECT_EQ(run.result.status, RunStatus::kComplete);
}

// Six of the seven proposals are dropped: three touch the placeholder, and three are empty,
// reversed or past the end. All six count in one alert, placed after the detector's own timeout
// alert, and its partial status carries through to the run.
TEST(ContextualDetector, ProposalsOnSubstitutesAreDroppedAndCountedOnce) {
  ScriptedDetector detector(
      [](std::string_view text) {
        const std::size_t end = text.size();
        return std::vector<Candidate>{
            over(text, "REDACTED", KindTag::kPerson),                   // inside a placeholder
            over(text, ": <REDACTED", KindTag::kPerson),                // across its start
            over(text, "1> et", KindTag::kPerson),                      // across its end
            over(text, "reste", KindTag::kProject),                     // kept
            {"ollama:test", KindTag::kPerson, 2, 2, 0.5f},              // empty
            {"ollama:test", KindTag::kPerson, 3, 1, 0.5f},              // reversed
            {"ollama:test", KindTag::kPerson, end - 2, end + 1, 0.5f},  // past the text
        };
      },
      {{"délai dépassé", AlertCode::kModelTimeout}}, RunStatus::kPartial);
  // The secrets pass has already replaced hunter2, so only reste is left for the script to claim.
  const ContextualRun run = run_with(detector, "mdp: hunter2 et le reste");
  EXPECT_EQ(run.provisional, "mdp: <REDACTED_PASSWORD_1> et le reste");
  EXPECT_EQ(run.result.text, "mdp: <REDACTED_PASSWORD_1> et le <PROJECT_1>");
  EXPECT_EQ(run.result.alerts,
            (std::vector<Alert>{{"délai dépassé", AlertCode::kModelTimeout},
                                {unknown_value_alert(6), AlertCode::kModelUnknownValue}}));
  EXPECT_EQ(run.result.status, RunStatus::kPartial);
}

TEST(ContextualDetector, FailedWorkMakesTheRunPartialNeverFailed) {
  // A partial or a failed contextual pass both leave the run partial, with no error set and the
  // text untouched.
  for (const RunStatus status : {RunStatus::kPartial, RunStatus::kFailed}) {
    ScriptedDetector detector([](std::string_view) { return std::vector<Candidate>{}; }, {},
                              status);
    const ContextualRun run = run_with(detector, "rien à signaler");
    EXPECT_EQ(run.result.status, RunStatus::kPartial);
    EXPECT_FALSE(run.result.error.has_value());
    EXPECT_EQ(run.result.text, "rien à signaler");
  }
}

// localhost is dropped by the allowlist without any alert, unlike proposals on substitutes.
// db-prod is replaced, and db-test, never proposed, stays.
TEST(ContextualDetector, ProposalsPassTheAllowList) {
  ScriptedDetector detector([](std::string_view text) {
    return std::vector<Candidate>{over(text, "localhost", KindTag::kHostname),
                                  over(text, "db-prod", KindTag::kHostname)};
  });
  Session session = std::move(create_session({}).value());
  const AnonymizeRequest request{"db-prod sur localhost, pas db-test", {}, {}};
  const AnonymizeResult result = anonymize_text(session, request, &detector);
  EXPECT_EQ(result.text, "<HOSTNAME_1> sur localhost, pas db-test");
  EXPECT_TRUE(result.alerts.empty());
}

TEST(ContextualDetector, ManualUrlReachesOnlyTheProvisionalText) {
  ScriptedDetector detector([](std::string_view text) {
    return std::vector<Candidate>{over(text, "intranet/wiki", KindTag::kHostname)};
  });
  const std::string url = "https://intranet/wiki";
  // The manual URL is applied before the detector runs, but since its substitute is the URL itself
  // it yields no entity and no change. The proposal inside it counts as one on a substitute.
  const ContextualRun run = run_with(detector, "voir " + url, {{url, KindTag::kUrl}});
  // A URL's substitute is the URL itself, so the proposal lies on a substitute.
  EXPECT_EQ(run.provisional, "voir " + url);
  EXPECT_EQ(run.result.text, "voir " + url);
  EXPECT_TRUE(run.result.entities.empty());
  EXPECT_EQ(run.result.alerts,
            (std::vector<Alert>{{unknown_value_alert(1), AlertCode::kModelUnknownValue}}));
}

}  // namespace
}  // namespace tavel
