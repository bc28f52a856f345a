// The anonymise road through the dispatcher, with the detector selection against a real model
// server on loopback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "command_harness.h"
#include "fake_model_server.h"
#include "test_network.h"

namespace tavel {
namespace {

using test_support::BodyFraming;
using test_support::chat_reply;
using test_support::CommandHarness;
using test_support::endless;
using test_support::FakeModelServer;
using test_support::reply;
using Json = nlohmann::ordered_json;

// The input holds a name, a host name, an IPv4 address and an e-mail, with a non-ASCII "é" before
// them; deterministic detection alone replaces only the address and the e-mail, and the "é" makes
// UTF-16 offsets differ from byte offsets.
constexpr std::string_view kText =
    "Jean Dupont a relancé srv-web01 (10.1.2.3) pour alice@acme.fr\n";

// Wraps the text as {"request":{"text":...}}, the argument shape the anonymize command reads; dump
// escapes quotes and control characters in the text.
std::string request(std::string_view text) { return Json{{"request", {{"text", text}}}}.dump(); }

// Every other setting stays at default_config, so cases differ only in mode, model server URL and
// model; the model defaults to empty.
TavelConfig config_for(DetectionMode mode, const std::string& url, std::string model = "") {
  TavelConfig config = default_config();
  config.mode = mode;
  config.ollama.url = url;
  config.ollama.model = std::move(model);
  return config;
}

// Each request whose path matches adds a bool converted to 1, so the count shows whether the
// selection probed the server again.
std::size_t tags_requests(const FakeModelServer& server) {
  std::size_t count = 0;
  for (const auto& r : server.requests()) count += r.path == "/api/tags";
  return count;
}

// Builds the whole fallback message so it is compared exactly: detector "A", reason "r" and
// replacement "B" give "Détecteur A indisponible (r). Repli sur B. Le résultat est moins complet
// qu'avec le détecteur demandé."
std::string fallback_text(std::string_view detector, std::string_view reason,
                          std::string_view replacement) {
  return "Détecteur " + std::string(detector) + " indisponible (" + std::string(reason) +
         "). Repli sur " + std::string(replacement) +
         ". Le résultat est moins complet qu'avec le détecteur demandé.";
}

// These tests expect a build without GLiNER support, so any selection that reaches that detector
// ends with this alert and deterministic detection alone.
const std::string kGlinerFallback =
    fallback_text("GLiNER", "cette version a été compilée sans le support GLiNER",
                  "la détection déterministe seule");

// ordered_json keeps members in parse order, so the key lists show the order the command wrote
// them. The address, e1, has source_start 33 because 33 UTF-16 units precede it with "é" counted
// once, where 34 bytes do.
TEST(AnonymizeCommand, DeterministicAnswerHasTheMembersInOrder) {
  CommandHarness harness;
  const Json answer = Json::parse(harness.ok("anonymize", request(kText)));
  std::vector<std::string> keys;
  for (const auto& [key, value] : answer.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"status", "text", "entities", "alerts", "stats", "report"}));
  EXPECT_EQ(answer["status"], "complete");
  EXPECT_EQ(answer["text"],
            "Jean Dupont a relancé srv-web01 (192.0.2.10) pour user1@domain1.example\n");
  ASSERT_EQ(answer["entities"].size(), 2u);
  const Json& first = answer["entities"][0];
  std::vector<std::string> entity_keys;
  for (const auto& [key, value] : first.items()) entity_keys.push_back(key);
  EXPECT_EQ(entity_keys,
            (std::vector<std::string>{"id", "type", "source_start", "source_end", "start", "end",
                                      "substitute", "detector", "confidence"}));
  EXPECT_EQ(first["id"], "e1");
  EXPECT_EQ(first["type"], "IPV4");
  EXPECT_EQ(first["source_start"], 33);  // UTF-16 units: "é" counts one
  EXPECT_EQ(first["detector"], "regex:ipv4");
  EXPECT_TRUE(answer["alerts"].empty());
  EXPECT_EQ(answer["stats"]["chunks"], 1);
  EXPECT_NE(answer["report"].get<std::string>().find("Détection contextuelle : aucune."),
            std::string::npos);
  // 1.0 is written with its decimal, never as 1.
  EXPECT_NE(harness.ok("anonymize", request("10.9.9.9")).find(R"("confidence":1.0})"),
            std::string::npos);
}

// The first run lists the models once; the second run and backend_status reuse that selection, so
// the list is requested once. With no model configured, the label names qwen2.5:14b, the model the
// server lists.
TEST(AnonymizeCommand, WorkingModelServerIsProbedOnceThenReused) {
  FakeModelServer server;
  server.script("/api/tags", {reply(200, R"({"models":[{"name":"qwen2.5:14b","size":9}]})")});
  server.script("/api/chat",
                {chat_reply(R"({"entities":[{"value":"Jean Dupont","type":"PERSON"}]})")});
  CommandHarness harness(config_for(DetectionMode::kOllama, server.url()));

  const Json first = Json::parse(harness.ok("anonymize", request(kText)));
  EXPECT_EQ(first["status"], "complete");
  EXPECT_EQ(first["stats"]["detectors"].back(), "ollama:qwen2.5:14b");
  EXPECT_EQ(first["text"].get<std::string>().rfind("<PERSON_1> a relancé", 0), 0u);
  EXPECT_EQ(first["report"].get<std::string>().find("Détection contextuelle"), std::string::npos);
  harness.ok("anonymize", request(kText));
  EXPECT_EQ(tags_requests(server), 1u);

  const Json status = Json::parse(harness.ok("backend_status"));
  EXPECT_EQ(status.dump(), R"({"mode":"ollama","detector":"ollama:qwen2.5:14b","alerts":[]})");
  EXPECT_EQ(tags_requests(server), 1u);
}

// The server lists only llama3:latest while the blank model is expected as qwen2.5:14b, so
// selection falls back twice, to GLiNER and then to deterministic detection: partial, two alerts.
// The failure is not kept, so the next run probes again.
TEST(AnonymizeCommand, MissingModelFallsBackAndProbesAgainNextTime) {
  FakeModelServer server;
  server.script("/api/tags", {reply(200, R"({"models":[{"name":"llama3:latest","size":1}]})")});
  CommandHarness harness(config_for(DetectionMode::kOllama, server.url(), "  "));

  const Json answer = Json::parse(harness.ok("anonymize", request(kText)));
  EXPECT_EQ(answer["status"], "partial");
  ASSERT_EQ(answer["alerts"].size(), 2u);
  EXPECT_EQ(answer["alerts"][0]["code"], "DETECTOR_FALLBACK");
  EXPECT_EQ(answer["alerts"][0]["message"],
            fallback_text("ollama",
                          "détecteur ollama indisponible : le modèle qwen2.5:14b n'est pas "
                          "installé. Lancez « ollama pull qwen2.5:14b », ou choisissez un modèle "
                          "déjà présent.",
                          "GLiNER"));
  EXPECT_EQ(answer["alerts"][1]["message"], kGlinerFallback);
  EXPECT_NE(answer["report"].get<std::string>().find("Statut : Partiel\n"), std::string::npos);
  harness.ok("anonymize", request(kText));
  EXPECT_EQ(tags_requests(server), 2u);
}

// The bug: a model server whose reply never ended held the window until memory ran out. Its
// model list now falls back like any unreadable one, its chat reply fails the window, and the
// run goes on with the deterministic findings.
TEST(AnonymizeCommand, EndlessModelRepliesAreUnreadable) {
  // The reason given for a body cut off at the size limit, from the model list in one case and
  // from the chat in the other.
  const std::string too_long = "corps trop long : lecture arrêtée après 1048576 octets";
  struct Case {
    test_support::ScriptedReply tags;
    test_support::ScriptedReply chat;
    std::size_t alerts;
    std::string code;  // of the first alert
    std::string message;
  };
  // A model list that never ends fails selection and brings the fallback alerts; a chunked chat
  // reply that never ends fails its window with MODEL_TIMEOUT, the only alert.
  const Case cases[] = {
      {endless(reply(200, R"({"models":[)")), chat_reply("{}"), 2, "DETECTOR_FALLBACK",
       fallback_text("ollama",
                     "détecteur ollama en échec : réponse /api/tags illisible : " + too_long,
                     "GLiNER")},
      {reply(200, R"({"models":[{"name":"m","size":1}]})"),
       endless(chat_reply("{}"), BodyFraming::kChunked), 1, "MODEL_TIMEOUT",
       "détecteur ollama en échec : réponse /api/chat illisible : " + too_long +
           " — extrait ignoré."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    FakeModelServer server;
    server.script("/api/tags", {c.tags});
    server.script("/api/chat", {c.chat});
    CommandHarness harness(config_for(DetectionMode::kOllama, server.url(), "m"));
    // Both cases still end with exactly the deterministic text.
    const Json answer = Json::parse(harness.ok("anonymize", request(kText)));
    EXPECT_EQ(answer["status"], "partial");
    EXPECT_EQ(answer["text"],
              "Jean Dupont a relancé srv-web01 (192.0.2.10) pour user1@domain1.example\n");
    ASSERT_EQ(answer["alerts"].size(), c.alerts);
    EXPECT_EQ(answer["alerts"][0]["code"], c.code);
    EXPECT_EQ(answer["alerts"][0]["message"], c.message);
  }
}

// backend_status reports the selection alone. With the server down, every mode ends deterministic
// with a null detector: one alert for GLiNER alone, two where the model server is tried first.
// With it up, the combined mode is kept without alerts.
TEST(AnonymizeCommand, SelectionOutcomesByMode) {
  FakeModelServer server;
  server.script("/api/tags", {reply(200, R"({"models":[{"name":"m","size":1}]})")});
  const std::string down =
      "http://127.0.0.1:" + std::to_string(test_support::unused_loopback_port());
  struct Case {
    DetectionMode mode;
    std::string url;
    std::string expected_mode;
    std::string expected_detector;  // JSON
    std::size_t alerts;
  };
  const Case cases[] = {
      {DetectionMode::kDeterministic, down, "deterministic", "null", 0},
      {DetectionMode::kGliner, down, "deterministic", "null", 1},
      {DetectionMode::kOllama, down, "deterministic", "null", 2},
      {DetectionMode::kOllamaAndGliner, down, "deterministic", "null", 2},
      {DetectionMode::kOllamaAndGliner, server.url(), "ollamaandgliner", "\"ollama:m\"", 0},
  };
  for (const auto& c : cases) {
    CommandHarness harness(config_for(c.mode, c.url, "m"));
    const Json status = Json::parse(harness.ok("backend_status"));
    EXPECT_EQ(status["mode"], c.expected_mode);
    // expected_detector is JSON text so that null and a string compare the same way through dump.
    EXPECT_EQ(status["detector"].dump(), c.expected_detector);
    EXPECT_EQ(status["alerts"].size(), c.alerts);
    if (c.alerts > 0) {
      EXPECT_EQ(status["alerts"].back()["message"], kGlinerFallback);
    }
  }
}

// The list comes back in the server's order, b:7b before a, with names and sizes as given.
TEST(ListOllamaModels, AnswersTheServersListOrItsError) {
  FakeModelServer server;
  server.script("/api/tags",
                {reply(200, R"({"models":[{"name":"b:7b","size":12},{"name":"a","size":3}]})")});
  CommandHarness harness(config_for(DetectionMode::kDeterministic, server.url()));
  EXPECT_EQ(harness.ok("list_ollama_models"),
            R"([{"name":"b:7b","size":12},{"name":"a","size":3}])");

  // A non-loopback address is refused before anything is sent there.
  const auto address = test_support::non_loopback_ipv4();
  // The skip comes after the loopback checks passed; an empty outside.requests() shows the URL was
  // refused before any connection.
  if (!address) GTEST_SKIP() << "no non-loopback address on this machine";
  FakeModelServer outside(*address);
  CommandHarness refused(config_for(DetectionMode::kDeterministic, outside.url()));
  EXPECT_EQ(refused.error("list_ollama_models"),
            "URL de détecteur refusée : seul le loopback est autorisé (" + outside.url() + ")");
  EXPECT_TRUE(outside.requests().empty());
}

// The first run maps a password and an address, the second an e-mail: 3 values. Restore reverses
// both runs, but ids belong to the latest run, where e1 is the e-mail and no e2 exists.
// new_session empties the mapping, so restore changes nothing.
TEST(SessionCommands, RestoreRevealSizeAndNewSession) {
  CommandHarness harness;
  harness.ok("anonymize", request("mot_de_passe=Sup3rS3cret et 10.1.2.3"));
  harness.ok("anonymize", request("alice@acme.fr"));
  EXPECT_EQ(harness.ok("session_size"), "3");
  // Substitutes of both runs come back; the latest run's ids reveal, earlier ones don't.
  EXPECT_EQ(harness.ok("restore",
                       R"({"text":"<REDACTED_PASSWORD_1>, 192.0.2.10, user1@domain1.example"})"),
            R"({"text":"Sup3rS3cret, 10.1.2.3, alice@acme.fr","restored":3})");
  EXPECT_EQ(harness.ok("reveal_entity", R"({"id":"e1"})"), R"("alice@acme.fr")");
  EXPECT_EQ(harness.ok("reveal_entity", R"({"id":"e2"})"), "null");

  EXPECT_EQ(harness.ok("new_session"), "null");
  EXPECT_EQ(harness.ok("session_size"), "0");
  EXPECT_EQ(harness.ok("restore", R"({"text":"192.0.2.10"})"),
            R"({"text":"192.0.2.10","restored":0})");
  EXPECT_EQ(harness.ok("reveal_entity", R"({"id":"e1"})"), "null");
}

// The exclusion is stored upper case yet keeps the lower-case address in clear, and new_session
// drops it.
TEST(SessionCommands, ExclusionsKeepValuesInClearForTheSession) {
  CommandHarness harness;
  harness.ok("exclude_value", R"({"value":"ALICE@ACME.FR"})");
  const Json answer = Json::parse(harness.ok("anonymize", request("alice@acme.fr")));
  EXPECT_EQ(answer["text"], "alice@acme.fr");
  harness.ok("new_session");
  EXPECT_EQ(Json::parse(harness.ok("anonymize", request("alice@acme.fr")))["text"],
            "user1@domain1.example");
}

// A manual entity given as a [value, type] pair becomes <PROJECT_1>; the report has one line per
// exclusion, even for values absent from the text.
TEST(AnonymizeCommand, ManualActionsInTheReport) {
  CommandHarness harness;
  const Json answer = Json::parse(harness.ok(
      "anonymize",
      R"({"request":{"text":"Projet Orion","exclusions":["a","b"],"manual_entities":[["Orion","project"]]}})"));
  EXPECT_EQ(answer["text"], "Projet <PROJECT_1>");
  const std::string report = answer["report"];
  EXPECT_NE(report.find("## Actions manuelles\n- 1 valeur exclue par l'utilisateur\n- 1 valeur "
                        "exclue par l'utilisateur\n- 1 valeur marquée comme PROJECT\n"),
            std::string::npos);
}

}  // namespace
}  // namespace tavel
