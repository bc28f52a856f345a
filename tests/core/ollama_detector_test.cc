/*
 * Exercises OllamaDetector against a FakeModelServer whose replies are scripted per path. Each
 * test scripts /api/chat, builds a detector aimed at the server's URL, calls detect on a text, and
 * checks the DetectorOutput's candidates, alerts and status together with the requests the server
 * recorded. The fixture keeps one server per test, so loops that reuse it measure request counts
 * against a count taken before each case. Expected flattens each candidate into a comparable tuple
 * after checking that it carries the detector's label. The cases cover the exact prompt and
 * request bytes, how proposals become whole-word byte spans, transport failures that end a window
 * at once, unreadable content that is asked for again, and window order.
 */
#include "tavel/ollama_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_model_server.h"
#include "printers.h"
#include "tavel/pipeline.h"
#include "tavel/session.h"
#include "test_network.h"

namespace tavel {
namespace {

using test_support::BodyFraming;
using test_support::chat_reply;
using test_support::endless;
using test_support::FakeModelServer;
using test_support::redirect_reply;
using test_support::reply;
using test_support::ScriptedReply;
using test_support::stall_body_after;
using test_support::stall_head;

constexpr std::string_view kModel = "qwen2.5:14b";
// Every candidate and the detector's name carry this label: the model name after "ollama:".
constexpr std::string_view kLabel = "ollama:qwen2.5:14b";

// A candidate as the tests write it.
struct Expected {
  EntityKind kind;
  std::uint64_t start;
  std::uint64_t end;
  float confidence;
};

// The label is checked with a non-fatal EXPECT and then dropped, so a wrong label fails the test
// while the spans are still compared.
std::vector<Expected> expected_of(const DetectorOutput& output) {
  std::vector<Expected> found;
  for (const Candidate& candidate : output.candidates) {
    EXPECT_EQ(candidate.detector, kLabel);
    found.push_back({candidate.kind, candidate.start, candidate.end, candidate.confidence});
  }
  return found;
}

bool operator==(const Expected& a, const Expected& b) {
  return a.kind == b.kind && a.start == b.start && a.end == b.end && a.confidence == b.confidence;
}

// Lets gtest print a mismatching Expected as the kind's label, the half-open span and the
// confidence.
void PrintTo(const Expected& e, std::ostream* out) {
  *out << entity_kind_label(e.kind) << " [" << e.start << ", " << e.end << ") " << e.confidence;
}

class OllamaDetectorTest : public ::testing::Test {
 protected:
  // By default the detector allows two retries and uses windows of 6000 with an overlap of 200.
  // The constructor takes max_chars and overlap_chars before max_retries, which is the reverse of
  // this helper's parameter order.
  OllamaDetector detector(std::uint32_t max_retries = 2, std::size_t max_chars = 6000,
                          std::size_t overlap_chars = 200) const {
    return OllamaDetector(new_ollama_client(server_.url(), 0).value(), std::string(kModel),
                          max_chars, overlap_chars, max_retries);
  }
  // Replaces the /api/chat script. The listed replies answer successive requests in order, which
  // the retry tests rely on.
  void answer(std::vector<ScriptedReply> replies) {
    server_.script("/api/chat", std::move(replies));
  }
  // Failure messages for status codes and header timeouts name this full URL.
  std::string chat_url() const { return server_.url() + "/api/chat"; }

  FakeModelServer server_;
};

TEST(SystemPrompt, IsTheFrenchTextByteForByte) {
  EXPECT_EQ(SYSTEM_PROMPT.size(), 957u);
  std::size_t characters = 0;
  // Counts code points by skipping UTF-8 continuation bytes (top bits 10). 957 bytes against 935
  // code points means the accented letters add 22 bytes.
  for (char byte : SYSTEM_PROMPT) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  EXPECT_EQ(characters, 935u);
  const std::string_view lines[] = {
      "Tu es un d\u00e9tecteur d'entit\u00e9s sensibles. Tu re\u00e7ois un extrait de texte "
      "technique et tu renvoies UNIQUEMENT un objet JSON conforme au sch\u00e9ma impos\u00e9.",
      "",
      "R\u00e8gles absolues :",
      "- Ne r\u00e9\u00e9cris jamais le texte. Ne le r\u00e9sume pas. Ne le commente pas.",
      "- Chaque `value` doit \u00eatre recopi\u00e9e EXACTEMENT telle qu'elle appara\u00eet dans "
      "le "
      "texte, caract\u00e8re pour caract\u00e8re. N'invente aucune valeur.",
      "- N'inclus pas les valeurs d\u00e9j\u00e0 masqu\u00e9es, reconnaissables \u00e0 leur forme "
      "`<QUELQUE_CHOSE_1>`.",
      "- Si tu n'es s\u00fbr de rien, renvoie une liste vide.",
      "",
      "Types attendus :",
      "- PERSON : nom ou pr\u00e9nom d'une personne physique.",
      "- ORGANIZATION : nom d'entreprise, de client, d'administration.",
      "- PROJECT : nom de code d'un projet ou d'un produit interne.",
      "- HOSTNAME : nom de machine ou de service interne, sans domaine.",
      "- PASSWORD : mot de passe cit\u00e9 en clair, y compris annonc\u00e9 en toutes lettres.",
      "- USERNAME : identifiant de compte technique ou nominatif.",
      "",
      "N'utilise aucun autre type.",
  };
  std::string joined;
  for (std::string_view line : lines) joined += std::string(line) + "\n";
  // Lines are joined by "\n" with no newline after the last one.
  joined.pop_back();
  EXPECT_EQ(SYSTEM_PROMPT, joined);
}

TEST_F(OllamaDetectorTest, NameIsTheLabelOfItsCandidates) { EXPECT_EQ(detector().name(), kLabel); }

// A run's entities view their detector's label, which outlives the detector itself.
TEST_F(OllamaDetectorTest, EntitiesKeepTheirLabelOnceTheDetectorIsGone) {
  // The model proposes Orion as a PROJECT; the pipeline replaces it with the first PROJECT
  // placeholder.
  answer({chat_reply(R"({"entities":[{"value":"Orion","type":"PROJECT"}]})")});
  Session session = std::move(create_session(default_config()).value());
  AnonymizeResult result;
  {
    OllamaDetector gone = detector();
    // anonymize_text receives the detector by pointer and finishes inside this block, so only the
    // result leaves it.
    result = anonymize_text(session, {"Orion est en retard", {}, {}}, &gone);
  }
  ASSERT_EQ(result.entities.size(), 1u);
  EXPECT_EQ(result.entities[0].detector, kLabel);
  EXPECT_EQ(result.text, "<PROJECT_1> est en retard");
}

TEST_F(OllamaDetectorTest, SendsTheChatRequestByteForByte) {
  answer({chat_reply(R"({"entities":[]})")});
  // The user text mixes a quote, a backslash, a newline, a tab, control byte 0x01, two-byte and
  // four-byte UTF-8, a placeholder-shaped value and DEL 0x7f. The request body then shows exactly
  // which bytes get JSON escapes.
  const std::string window = "Jean a dit \"ok\" \\ \n\t\x01 \u00e9\U0001F600 <QUELQUE_CHOSE_1>\x7f";
  const DetectorOutput output = detector().detect(window);
  EXPECT_TRUE(output.alerts.empty());

  std::string prompt;
  // The ASSERT guarantees the prompt holds no quote or backslash, so escaping it for the expected
  // body only means turning each newline into \n.
  for (char c : SYSTEM_PROMPT) {
    ASSERT_TRUE(c != '"' && c != '\\');
    prompt += c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  const std::string expected =
      R"({"format":{"properties":{"entities":{"items":{"properties":{"confidence":{"type":"number"},)"
      R"("type":{"enum":["PERSON","ORGANIZATION","PROJECT","HOSTNAME","PASSWORD","USERNAME"],)"
      R"("type":"string"},"value":{"type":"string"}},"required":["value","type"],"type":"object"},)"
      R"("type":"array"}},"required":["entities"],"type":"object"},)"
      R"("messages":[{"content":")" +
      prompt +
      R"(","role":"system"},)"
      R"({"content":"Jean a dit \"ok\" \\ \n\t\u0001 )"
      "\u00e9\U0001F600 <QUELQUE_CHOSE_1>\x7f"
      R"(","role":"user"}],"model":"qwen2.5:14b","options":{"temperature":0},)"
      R"("stream":false,"think":false})";
  // Exactly one request, posted as JSON.
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/chat");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].body, expected);
}

TEST_F(OllamaDetectorTest, AnEmptyTextSendsNothing) {
  // An empty text completes with nothing and never reaches the server.
  const DetectorOutput output = detector().detect("");
  EXPECT_TRUE(output.candidates.empty());
  EXPECT_TRUE(output.alerts.empty());
  EXPECT_EQ(output.status, RunStatus::kComplete);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(OllamaDetectorTest, TurnsProposalsIntoWholeWordCandidates) {
  struct Case {
    const char* name;
    std::string text;
    std::string entities;  // the members of the content's `entities` array
    std::vector<Expected> candidates;
    std::vector<Alert> alerts;
  };
  // The count is of proposals whose value is nowhere found as a whole word, not of occurrences.
  const Alert one_absent{"1 valeur(s) absente(s) du texte ont \u00e9t\u00e9 ignor\u00e9es.",
                         AlertCode::kModelUnknownValue};
  // Offsets are bytes of the text: the two two-byte é in "déployé" put Orion at 24. A missing or
  // null confidence becomes 0.75, while 1.7 clamps to 1.0 and -0.2 to 0.0. Types match
  // case-insensitively after trimming: " org " counts as ORGANIZATION and "secret_aws" as secret
  // AWS, even outside the schema's enum, while EMPLOYEE and ORGANISATION are unknown. Values are
  // trimmed, NBSP and newline included, then matched case-sensitively. A letter, digit, '_' or '-'
  // on either side of a match rejects it.
  const Case cases[] = {
      {"the usual exchange",
       "Jean Dupont a d\u00e9ploy\u00e9 Orion sur srv-web01 avec admin_ops.",
       R"({"value":"Jean Dupont","type":"PERSON","confidence":0.9},)"
       R"({"value":"Orion","type":"PROJECT"},)"
       R"({"value":"srv-web01","type":"HOSTNAME","confidence":null},)"
       R"({"value":"admin_ops","type":"USERNAME","confidence":1.7})",
       {{KindTag::kPerson, 0, 11, 0.9f},
        {KindTag::kProject, 24, 29, 0.75f},
        {KindTag::kHostname, 34, 43, 0.75f},
        {KindTag::kUsername, 49, 58, 1.0f}},
       {}},
      {"any label of the engine, in any case and between blanks",
       "Ana ACME 10.0.0.1 tok",
       R"({"value":"Ana","type":"person","confidence":-0.2},)"
       R"({"value":"ACME","type":" org "},)"
       R"({"value":"10.0.0.1","type":"IPV4"},)"
       R"({"value":"tok","type":"secret_aws"},)"
       R"({"value":"Ana","type":"EMPLOYEE"},{"value":"Ana","type":"ORGANISATION"})",
       {{KindTag::kPerson, 0, 3, 0.0f},
        {KindTag::kOrganization, 4, 8, 0.75f},
        {KindTag::kIpv4, 9, 17, 0.75f},
        {EntityKind::secret("AWS"), 18, 21, 0.75f}},
       {{"2 entit\u00e9(s) d'un type inconnu ont \u00e9t\u00e9 ignor\u00e9es.",
         AlertCode::kModelUnknownType}}},
      {"every whole-word occurrence, trimmed, case-sensitive",
       "Jean, Jean et Jean.",
       R"({"value":"\u00a0 Jean\n","type":"PERSON"},{"value":"jean","type":"PERSON"})",
       {{KindTag::kPerson, 0, 4, 0.75f},
        {KindTag::kPerson, 6, 10, 0.75f},
        {KindTag::kPerson, 14, 18, 0.75f}},
       {one_absent}},
      {"glued to a letter, a digit, '_' or '-'",
       "Jean_x xJean Jean1 -Jean Jean",
       R"({"value":"Jean","type":"PERSON"})",
       {{KindTag::kPerson, 25, 29, 0.75f}},
       {}},
      {"only inside longer words, or blank",
       "Jeanne et Jeannot",
       R"({"value":"Jean","type":"PERSON"},{"value":" ","type":"PERSON"})",
       {},
       {{"2 valeur(s) absente(s) du texte ont \u00e9t\u00e9 ignor\u00e9es.",
         AlertCode::kModelUnknownValue}}},
      {"the search resumes after a rejected match",
       "aaa aa",
       R"({"value":"aa","type":"PROJECT"})",
       {{KindTag::kProject, 4, 6, 0.75f}},
       {}},
      {"matches never overlap",
       "a a a",
       R"({"value":"a a","type":"PROJECT"})",
       {{KindTag::kProject, 0, 3, 0.75f}},
       {}},
      {"an empty object proposes nothing", "Jean", "", {}, {}},
  };
  // Traces: in "aaa aa" the matches at 0 and 1 touch another 'a' and are rejected, so the search
  // moves on and finds 4. In "a a a" the match at 0 ends at 3, so the overlapping match at 2 is
  // never reported. In "Jeanne et Jeannot", " " trims to nothing and counts as absent along with
  // Jean, giving 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty entities string scripts the bare object "{}", which shows that the entities field
    // may be absent.
    answer({chat_reply(c.entities.empty() ? "{}" : "{\"entities\":[" + c.entities + "]}")});
    const DetectorOutput output = detector().detect(c.text);
    EXPECT_EQ(expected_of(output), c.candidates);
    EXPECT_EQ(output.alerts, c.alerts);
    EXPECT_EQ(output.status, RunStatus::kComplete);
  }
}

// Each case gets exactly one request even though two retries are allowed. Whatever the cause, it
// ends the window with one kModelTimeout alert and status kFailed. Status errors and header stalls
// name the full URL; failures while reading or parsing the body name the path as unreadable. A
// duplicate message field is rejected. A 307 to an unscripted path reads as an empty body. Content
// of kMaxReplyBytes alone, like an endless chunked body, is cut off at 1048576 bytes.
TEST_F(OllamaDetectorTest, FailedExchangesEndTheWindowWithoutRetry) {
  const std::string prefix = "d\u00e9tecteur ollama en \u00e9chec : ";
  const std::string suffix = " \u2014 extrait ignor\u00e9.";
  const std::string unreadable = "r\u00e9ponse /api/chat illisible : ";
  const std::pair<ScriptedReply, std::string> cases[] = {
      {reply(404, "404 page not found"), chat_url() + ": status code 404"},
      {reply(500, "{}"), chat_url() + ": status code 500"},
      {stall_head(chat_reply("{}")), chat_url() + ": timed out reading response"},
      {stall_body_after(chat_reply("{}"), 4), unreadable + "timed out reading response"},
      {reply(200, R"({"model":"x"})"),
       unreadable + "Failed to read JSON: missing field `message` at line 1 column 13"},
      {reply(200, R"({"message":{"content":"{}"},"message":{}})"),
       unreadable + "Failed to read JSON: duplicate field `message` at line 1 column 37"},
      {reply(200, R"({"message":{"content":1}})"),
       unreadable + "Failed to read JSON: invalid type: integer, expected a string at line 1 "
                    "column 23"},
      {reply(200, "<html>"), unreadable + "Failed to read JSON: expected value at line 1 column 1"},
      {redirect_reply(307, "/elsewhere"),
       unreadable + "Failed to read JSON: EOF while parsing a value at line 1 column 0"},
      {chat_reply(std::string(kMaxReplyBytes, 'x')),
       unreadable + "corps trop long : lecture arr\u00eat\u00e9e apr\u00e8s 1048576 octets"},
      {endless(chat_reply("{}"), BodyFraming::kChunked),
       unreadable + "corps trop long : lecture arr\u00eat\u00e9e apr\u00e8s 1048576 octets"},
  };
  for (const auto& [scripted, reason] : cases) {
    SCOPED_TRACE(reason);
    answer({scripted});
    // The server's log spans the whole loop, so only its growth during this case is checked.
    const std::size_t before = server_.requests().size();
    const DetectorOutput output = detector(2).detect("Jean Dupont");
    EXPECT_EQ(server_.requests().size(), before + 1);
    EXPECT_TRUE(output.candidates.empty());
    EXPECT_EQ(output.alerts,
              (std::vector<Alert>{{prefix + reason + suffix, AlertCode::kModelTimeout}}));
    EXPECT_EQ(output.status, RunStatus::kFailed);
  }
}

TEST(OllamaDetector, ARefusedConnectionFailsEachWindowOnce) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(test_support::unused_loopback_port());
  // A loopback port with no listener refuses the connection. With max_chars 12 and no overlap the
  // text splits into two windows, and each gets one identical alert with no retry.
  OllamaDetector detector(new_ollama_client(url, 0).value(), std::string(kModel), 12, 0, 2);
  const DetectorOutput output = detector.detect("Jean Dupont\nMarie Curie");
  const Alert refused{"d\u00e9tecteur ollama en \u00e9chec : " + url +
                          "/api/chat: connexion impossible \u2014 extrait ignor\u00e9.",
                      AlertCode::kModelTimeout};
  EXPECT_EQ(output.alerts, (std::vector<Alert>{refused, refused}));
  EXPECT_TRUE(output.candidates.empty());
  EXPECT_EQ(output.status, RunStatus::kFailed);
}

// Unlike transport failures, content that does not parse as the expected JSON is asked for again:
// max_retries + 1 requests in all, then one kModelInvalidJson alert with the last parse message
// and the attempt count. Code fences are not stripped, and prose after the object fails. Entities
// must be an array, value and type are required, and duplicate keys are rejected. Confidence may
// be null but not a string.
TEST_F(OllamaDetectorTest, UnreadableContentIsAskedForAgain) {
  struct Case {
    std::string content;
    std::uint32_t max_retries;
    std::string message;
  };
  const Case cases[] = {
      {"Voici les entit\u00e9s trouv\u00e9es.", 2, "expected value at line 1 column 1"},
      {"Voici les entit\u00e9s trouv\u00e9es.", 0, "expected value at line 1 column 1"},
      {"```json\n{\"entities\":[]}\n```", 2, "expected value at line 1 column 1"},
      {"{\"entities\":[]} Voil\u00e0.", 1, "trailing characters at line 1 column 17"},
      {"", 2, "EOF while parsing a value at line 1 column 0"},
      {R"({"entities":{}})", 2, "invalid type: map, expected a sequence at line 1 column 13"},
      {R"({"entities":[{"value":"Jean"}]})", 2, "missing field `type` at line 1 column 29"},
      {R"({"entities":[{"type":"PERSON"}]})", 2, "missing field `value` at line 1 column 30"},
      {R"({"entities":[{"value":"Jean","type":"PERSON","value":"Jean"}]})", 2,
       "duplicate field `value` at line 1 column 52"},
      {R"({"entities":[{"value":"Jean","type":"PERSON","confidence":"high"}]})", 2,
       "invalid type: string, expected f32 at line 1 column 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    answer({chat_reply(c.content)});
    const std::size_t before = server_.requests().size();
    const DetectorOutput output = detector(c.max_retries).detect("Jean Dupont");
    // For example, max_retries 2 gives three requests and "après 3 tentative(s)".
    EXPECT_EQ(server_.requests().size(), before + c.max_retries + 1);
    const std::string attempts = std::to_string(c.max_retries + 1);
    EXPECT_EQ(output.alerts,
              (std::vector<Alert>{{"JSON invalide : " + c.message + " apr\u00e8s " + attempts +
                                       " tentative(s) \u2014 extrait ignor\u00e9.",
                                   AlertCode::kModelInvalidJson}}));
    EXPECT_EQ(output.status, RunStatus::kFailed);
  }
  // A message without content reads as the empty text.
  answer({reply(200, R"({"message":{"role":"assistant"}})")});
  EXPECT_EQ(detector(0).detect("Jean").alerts[0].message,
            "JSON invalide : EOF while parsing a value at line 1 column 0 apr\u00e8s 1 "
            "tentative(s) \u2014 extrait ignor\u00e9.");
}

TEST_F(OllamaDetectorTest, AContentThatFailsOnceThenSucceedsRaisesNoAlert) {
  // The first reply is prose and the second a valid list. Success on the retry leaves no trace of
  // the earlier parse error.
  answer({chat_reply("Je cherche..."),
          chat_reply(R"({"entities":[{"value":"Jean","type":"PERSON"}]})")});
  const DetectorOutput output = detector().detect("Jean Dupont");
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_TRUE(output.alerts.empty());
  EXPECT_EQ(expected_of(output), (std::vector<Expected>{{KindTag::kPerson, 0, 4, 0.75f}}));
  EXPECT_EQ(output.status, RunStatus::kComplete);
}

TEST_F(OllamaDetectorTest, WindowsGoOneByOneAndFailuresComeFirst) {
  // Two windows: "Jean Dupont\n" at 0 and "Marie Curie" at 12.
  answer({reply(500, ""), chat_reply(R"({"entities":[{"value":"Marie","type":"PERSON"},)"
                                     R"({"value":"Jean","type":"PERSON"},)"
                                     R"({"value":"Marie","type":"EMPLOYEE"}]})")});
  // max_chars 12 with no overlap yields the two windows. The first window gets the 500 and the
  // second gets the list.
  const DetectorOutput output = detector(2, 12, 0).detect("Jean Dupont\nMarie Curie");
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].body.find(R"({"content":"Jean Dupont\n","role":"user"})"),
            std::string::npos);
  EXPECT_NE(requests[1].body.find(R"({"content":"Marie Curie","role":"user"})"), std::string::npos);
  // Offsets in a later window are shifted by its start, so Marie at 0 in "Marie Curie" becomes
  // 12..17. Jean is absent from this window's text and EMPLOYEE is unknown.
  EXPECT_EQ(expected_of(output), (std::vector<Expected>{{KindTag::kPerson, 12, 17, 0.75f}}));
  // The failure alert is listed before the counts of absent values and unknown types. One failed
  // window beside one good window makes the run kPartial.
  EXPECT_EQ(output.alerts,
            (std::vector<Alert>{
                {"d\u00e9tecteur ollama en \u00e9chec : " + chat_url() +
                     ": status code 500 \u2014 extrait ignor\u00e9.",
                 AlertCode::kModelTimeout},
                {"1 valeur(s) absente(s) du texte ont \u00e9t\u00e9 ignor\u00e9es.",
                 AlertCode::kModelUnknownValue},
                {"1 entit\u00e9(s) d'un type inconnu ont \u00e9t\u00e9 ignor\u00e9es.",
                 AlertCode::kModelUnknownType},
            }));
  EXPECT_EQ(output.status, RunStatus::kPartial);
}

TEST_F(OllamaDetectorTest, AChatRedirectedWith303IsAskedAgainAsAGet) {
  // The 303 from /api/chat is followed to /moved as a GET with an empty body, and that reply's
  // content still yields the candidate.
  answer({redirect_reply(303, "/moved")});
  server_.script("/moved", {chat_reply(R"({"entities":[{"value":"Jean","type":"PERSON"}]})")});
  const DetectorOutput output = detector().detect("Jean");
  EXPECT_EQ(output.candidates.size(), 1u);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "");
}

}  // namespace
}  // namespace tavel
