#include "tavel/pipeline.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "detectors/registry.h"
#include "overlaps.h"
#include "render.h"
#include "tavel/session.h"
#include "tavel/text.h"
#include "verification.h"

namespace tavel {
namespace {

Session new_session(TavelConfig config = {}) { return std::move(create_session(config).value()); }

AnonymizeResult run(Session& session, std::string text,
                    std::vector<ManualEntity> manual_entities = {},
                    std::vector<std::string> exclusions = {}) {
  const AnonymizeRequest request{std::move(text), std::move(exclusions),
                                 std::move(manual_entities)};
  return anonymize_text(session, request, nullptr);
}

AnonymizeResult run_default(std::string text) {
  Session session = new_session();
  return run(session, std::move(text));
}

// What one entity replaced, read back from the input through its UTF-16 positions.
struct Replaced {
  std::string label;
  std::string original;
  std::string detector;

  friend bool operator==(const Replaced&, const Replaced&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Replaced& r) {
    return out << r.label << " [" << r.original << "] " << r.detector;
  }
};

std::u16string utf16(std::string_view text) {
  std::u16string units;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = 0;
    const char32_t c = decode_utf8(text, pos, &length);
    if (c > 0xFFFF) {
      units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(c));
    }
    pos += length;
  }
  return units;
}

std::string utf8(std::u16string_view units) {
  std::string text;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    append_utf8(c, text);
  }
  return text;
}

// Checks every entity against both texts, indexed in UTF-16 as the page does, and lists what
// each one replaced.
std::vector<Replaced> replaced(std::string_view input, const AnonymizeResult& result) {
  const std::u16string in = utf16(input);
  const std::u16string out = utf16(result.text);
  std::vector<Replaced> list;
  for (std::size_t i = 0; i < result.entities.size(); ++i) {
    const Entity& e = result.entities[i];
    const std::string number = std::to_string(i + 1);
    EXPECT_EQ(e.id, "e" + number);
    EXPECT_EQ(out.substr(e.start, e.end - e.start), utf16(e.substitute)) << e.id;
    const std::u16string_view original =
        std::u16string_view(in).substr(e.source_start, e.source_end - e.source_start);
    list.push_back({entity_kind_label(e.type), utf8(original), std::string(e.detector)});
  }
  return list;
}

// The original behind an entity id of the latest run; "(none)" when the id is unknown.
std::string revealed(const Session& session, std::string_view id) {
  const auto found = session.reveal_table.find(id);
  return found ? std::string(found->second) : "(none)";
}

std::vector<std::string> all_detectors() { return {"regex", "secrets", "structured", "entropy"}; }

TEST(AnonymizeText, EmptyInput) {
  const AnonymizeResult result = run_default("");
  EXPECT_EQ(result.text, "");
  EXPECT_TRUE(result.entities.empty());
  EXPECT_TRUE(result.alerts.empty());
  EXPECT_EQ(result.status, RunStatus::kComplete);
  EXPECT_FALSE(result.error.has_value());
  EXPECT_EQ(result.stats.chunks, 1u);
  EXPECT_EQ(result.stats.chunks_failed, 0u);
  EXPECT_EQ(result.stats.detectors, all_detectors());
}

TEST(AnonymizeText, DetectorsThatRanInRunOrder) {
  struct Case {
    const char* name;
    DeterministicToggles toggles;
    std::vector<DictionaryTerm> dictionary;
    std::vector<std::string> expected;
  };
  const DictionaryTerm acme{"acme", KindTag::kOrganization, {}};
  const Case cases[] = {
      {"defaults, no term", {}, {}, all_detectors()},
      {"defaults with a term",
       {},
       {acme},
       {"dictionary", "regex", "secrets", "structured", "entropy"}},
      {"all off", {false, false, false, false, false}, {acme}, {}},
      {"dictionary alone, no term", {false, false, false, false, true}, {}, {}},
      {"secrets and entropy", {false, true, false, true, false}, {}, {"secrets", "entropy"}},
  };
  const std::string text = "server 10.1.2.3 for acme, token=Zx9Qw3Er7Ty1Ui5Op2As6Df4Gh8Jk0L";
  for (const Case& c : cases) {
    TavelConfig config;
    config.deterministic = c.toggles;
    config.dictionary = c.dictionary;
    Session session = new_session(config);
    const AnonymizeResult result = run(session, text);
    EXPECT_EQ(result.stats.detectors, c.expected) << c.name;
    if (c.expected.empty()) {
      EXPECT_EQ(result.text, text) << c.name;
      EXPECT_TRUE(result.entities.empty()) << c.name;
    }
  }
}

TEST(AnonymizeText, KnownValuesAreReplaced) {
  struct Case {
    const char* name;
    std::string text;
    std::string output;
    std::vector<Replaced> entities;
  };
  const std::string value130 = [] {
    std::string v;
    while (v.size() < 130) v += "abcdefghij";
    return v;
  }();
  const std::string pem =
      "-----BEGIN RSA PRIVATE KEY-----\nRkFLRSBLRVk=\n-----END PRIVATE KEY-----";
  const Case cases[] = {
      {"api key longer than the rule takes: its first 120 characters",
       "api_key = \"" + value130 + "\"",
       "api_key = \"<REDACTED_SECRET_API_KEY_1>" + value130.substr(120) + "\"",
       {{"SECRET_API_KEY", value130.substr(0, 120), "secret:generic_api_key_assignment"}}},
      {"a payment key assigned to api_key is reported as the vendor's key",
       "api_key = \"sk_live_FAKEfake0exampleFAKEfake\"",
       "api_key = \"<REDACTED_SECRET_STRIPE_KEY_1>\"",
       {{"SECRET_STRIPE_KEY", "sk_live_FAKEfake0exampleFAKEfake", "secret:stripe_key"}}},
      {"two PEM blocks stay two",
       pem + "\nentre les deux\n" + pem,
       "<REDACTED_SECRET_PRIVATE_KEY_1>\nentre les deux\n<REDACTED_SECRET_PRIVATE_KEY_1>",
       {{"SECRET_PRIVATE_KEY", pem, "secret:private_key_pem"},
        {"SECRET_PRIVATE_KEY", pem, "secret:private_key_pem"}}},
      {"a password key word may end a longer word; the longer span wins over the home path",
       "OLDPWD=/home/alice",
       "OLDPWD=<REDACTED_PASSWORD_1>",
       {{"PASSWORD", "/home/alice", "structured:password"}}},
      {"addresses of one /24 share a pseudonymous /24",
       "de 10.1.2.3 vers 10.1.2.4 puis 10.9.9.9",
       "de 192.0.2.10 vers 192.0.2.11 puis 198.51.100.10",
       {{"IPV4", "10.1.2.3", "regex:ipv4"},
        {"IPV4", "10.1.2.4", "regex:ipv4"},
        {"IPV4", "10.9.9.9", "regex:ipv4"}}},
      {"allowed values and URLs as a whole stay; their parts do not",
       "curl http://admin:hunter2@db01.corp.local:8080/x sur 127.0.0.1 et example.com",
       "curl http://<USERNAME_1>:<REDACTED_PASSWORD_1>@db01.domain1.example:8080/x sur 127.0.0.1 "
       "et example.com",
       {{"USERNAME", "admin", "regex:url_userinfo"},
        {"PASSWORD", "hunter2", "regex:url_userinfo"},
        {"DOMAIN", "db01.corp.local", "regex:url_host"}}},
  };
  for (const Case& c : cases) {
    const AnonymizeResult result = run_default(c.text);
    EXPECT_EQ(result.text, c.output) << c.name;
    EXPECT_EQ(replaced(c.text, result), c.entities) << c.name;
    EXPECT_EQ(result.status, RunStatus::kComplete) << c.name;
    EXPECT_TRUE(result.alerts.empty()) << c.name;
  }
}

// Credentials written as configuration files write them were left in clear, or a punctuation mark
// or half the value was masked in their place, or a URL lost its host.
TEST(AnonymizeText, CredentialsAsConfigurationFilesWriteThemAreMaskedWhole) {
  struct Case {
    std::string text;
    std::string output;
  };
  const Case cases[] = {
      {R"({"user": "alice", "password": "s3cr3tPass"})",
       R"({"user": "<USERNAME_1>", "password": "<REDACTED_PASSWORD_1>"})"},
      {R"("api_key": "a1b2c3d4e5f6a7b8c9d0e1f2")", R"("api_key": "<REDACTED_SECRET_API_KEY_1>")"},
      {R"(my_password := "super$ecret")", R"(my_password := "<REDACTED_PASSWORD_1>")"},
      {"password => \"super$ecret\"\n:password => '4ian1234'",
       "password => \"<REDACTED_PASSWORD_1>\"\n:password => '<REDACTED_PASSWORD_2>'"},
      {"password = 'open sesame'", "password = '<REDACTED_PASSWORD_1>'"},
      {"postgres://app_user:Pg-Passw0rd!9@db01.acme-industrie.fr:5432/billing",
       "postgres://<USERNAME_1>:<REDACTED_PASSWORD_1>@db01.domain1.example:5432/billing"},
  };
  for (const Case& c : cases) {
    const AnonymizeResult result = run_default(c.text);
    EXPECT_EQ(result.text, c.output) << c.text;
    EXPECT_EQ(result.status, RunStatus::kComplete) << c.text;
  }
}

// Keys named the way environment files, CI variables and JSON configurations name them were
// left in clear or half masked, and a port after a host name became a host.
TEST(AnonymizeText, KeysAsRealFilesNameThemAndPortsAfterHosts) {
  struct Case {
    std::string text;
    std::string output;
  };
  const Case cases[] = {
      {R"("BILLING_API_KEY": "f3a9c2e17b4d8a6f0e5c9b2d7a1f4e8c")",
       R"("BILLING_API_KEY": "<REDACTED_SECRET_API_KEY_1>")"},
      {"export GITLAB_CLIENT_SECRET='Jk2_mN8-pQ4rS6tU0vW2xY4zA6bC8dE0fG2hI4jK6lM8'",
       "export GITLAB_CLIENT_SECRET='<REDACTED_SECRET_API_KEY_1>'"},
      {"partner_auth_token: 7f3e9a1c5b2d8e4f6a0c3b9d1e7f2a5c",
       "partner_auth_token: <REDACTED_SECRET_API_KEY_1>"},
      {"ORDERS_API_KEY='AQBBXk9-wLt.mP3qR8sT2vX7yZ1aB4cD6eF9gH0jK2'",
       "ORDERS_API_KEY='<REDACTED_SECRET_API_KEY_1>'"},
      {"NEXT_PUBLIC_MAPS_ACCESS_TOKEN=pk.eyJ1IjoiYWNtZSIsImEiOiJja2x4In0.Zx9-Qw2Er4Ty6Ui8Op0As",
       "NEXT_PUBLIC_MAPS_ACCESS_TOKEN=<REDACTED_SECRET_API_KEY_1>"},
      {"connecting to localhost:5433 failed", "connecting to localhost:5433 failed"},
      {"curl http://myserver:8080/health", "curl http://myserver:8080/health"},
      {"redis://cache-host:6379/0", "redis://<HOSTNAME_1>:6379/0"},
      {"jdbc:mysql://dbhost:3306/shop", "jdbc:mysql://dbhost:3306/shop"},
      // YAML, a compose file's environment list, Ruby, PHP, a .env file.
      {"billing:\n  stripe_secret_key: Zx9Qw3Er7Ty1Ui5Op2As6Df\n",
       "billing:\n  stripe_secret_key: <REDACTED_SECRET_API_KEY_1>\n"},
      {"environment:\n  - SENTRY_AUTH_TOKEN=Zx9Qw3Er7Ty1Ui5Op2As6Df",
       "environment:\n  - SENTRY_AUTH_TOKEN=<REDACTED_SECRET_API_KEY_1>"},
      {"config.x_access_token = \"Zx9Qw3Er7Ty1Ui5Op2As6Df\"",
       "config.x_access_token = \"<REDACTED_SECRET_API_KEY_1>\""},
      {"$mailer_apiKey = 'Zx9Qw3Er7Ty1Ui5Op2As6Df';",
       "$mailer_apiKey = '<REDACTED_SECRET_API_KEY_1>';"},
      {"DJANGO_SECRET_KEY=django-insecure-Zx9Qw3Er7Ty1Ui5Op2As6Df\nDB_HOST=db01.acme.lan",
       "DJANGO_SECRET_KEY=<REDACTED_SECRET_API_KEY_1>\nDB_HOST=db01.domain1.example"},
      // Assignments of hosts as before.
      {"host: dbprod-02", "host: <HOSTNAME_1>"},
      {R"("host": "db01")", R"("host": "<HOSTNAME_1>")"},
      {"server=10.0.0.12", "server=192.0.2.10"},
  };
  for (const Case& c : cases) {
    const AnonymizeResult result = run_default(c.text);
    EXPECT_EQ(result.text, c.output) << c.text;
    EXPECT_EQ(result.status, RunStatus::kComplete) << c.text;
  }
}

// Where an assignment claims a value, the whole value is one entity of the assignment's kind: the
// shorter pieces the entropy detector finds inside it lose to it.
TEST(AnonymizeText, AClaimedValueIsMaskedWholeOverEntropyPieces) {
  struct Case {
    std::string text;
    std::string value;
    std::string label;
    std::string detector;
  };
  const std::string dotted = "AQBBXk9-wLt.mP3qR8sT2vX7yZ1aB4cD6eF9gH0jK2";
  const std::string mapbox = "pk.eyJ1IjoiYWNtZSIsImEiOiJja2x4In0.Zx9-Qw2Er4Ty6Ui8Op0As";
  const Case cases[] = {
      {"ORDERS_API_KEY='" + dotted + "'", dotted, "SECRET_API_KEY",
       "secret:generic_api_key_assignment"},
      {"MAPS_ACCESS_TOKEN=" + mapbox, mapbox, "SECRET_API_KEY",
       "secret:generic_api_key_assignment"},
      {"password=" + dotted, dotted, "PASSWORD", "structured:password"},
      {"db_password: \"" + mapbox + "\"", mapbox, "PASSWORD", "structured:password"},
  };
  for (const Case& c : cases) {
    const AnonymizeResult result = run_default(c.text);
    EXPECT_EQ(replaced(c.text, result), (std::vector<Replaced>{{c.label, c.value, c.detector}}))
        << c.text;
  }
}

TEST(AnonymizeText, DictionaryTermsAsWholeWords) {
  TavelConfig config;
  config.dictionary = {{"acme", KindTag::kOrganization, {}}};
  Session session = new_session(config);
  const std::string text = "ACME, Acme-2, acme_v2, acmecorp and (acme).";
  const AnonymizeResult result = run(session, text);
  EXPECT_EQ(result.text, "<ORGANIZATION_1>, Acme-2, acme_v2, acmecorp and (<ORGANIZATION_2>).");
  EXPECT_EQ(replaced(text, result),
            (std::vector<Replaced>{{"ORGANIZATION", "ACME", "dictionary"},
                                   {"ORGANIZATION", "acme", "dictionary"}}));
}

TEST(AnonymizeText, PositionsCountUtf16Units) {
  const std::string text = "😀 é 10.1.2.3 😀";
  const AnonymizeResult result = run_default(text);
  EXPECT_EQ(result.text, "😀 é 192.0.2.10 😀");
  ASSERT_EQ(result.entities.size(), 1u);
  const Entity& e = result.entities[0];
  EXPECT_EQ(e.source_start, 5u);  // the emoji counts two units, é one
  EXPECT_EQ(e.source_end, 13u);
  EXPECT_EQ(e.start, 5u);
  EXPECT_EQ(e.end, 15u);
  EXPECT_EQ(e.substitute, "192.0.2.10");
}

TEST(AnonymizeText, ManualEntities) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<ManualEntity> manual;
    std::string output;
  };
  const Case cases[] = {
      {"every occurrence gets the same substitute",
       "Orion, puis Orion, enfin Orion.",
       {{"Orion", KindTag::kProject}},
       "<PROJECT_1>, puis <PROJECT_1>, enfin <PROJECT_1>."},
      {"no word boundary test",
       "the colab notebook",
       {{"lab", KindTag::kProject}},
       "the co<PROJECT_1> notebook"},
      {"case-sensitive", "ORION et orion", {{"Orion", KindTag::kProject}}, "ORION et orion"},
      {"occurrences do not overlap", "aaaa", {{"aa", KindTag::kProject}}, "<PROJECT_1><PROJECT_1>"},
      {"an empty value marks nothing", "texte", {{"", KindTag::kProject}}, "texte"},
      {"a shorter manual span inside a detected one loses",
       "ip 10.1.2.3",
       {{"1.2", KindTag::kPerson}},
       "ip 192.0.2.10"},
      {"a manual URL is never substituted as a whole",
       "voir https://intranet/page",
       {{"https://intranet/page", KindTag::kUrl}},
       "voir https://intranet/page"},
      {"a manual value the allow-list accepts stays",
       "sur localhost",
       {{"localhost", KindTag::kHostname}},
       "sur localhost"},
  };
  for (const Case& c : cases) {
    Session session = new_session();
    const AnonymizeResult result = run(session, c.text, c.manual);
    EXPECT_EQ(result.text, c.output) << c.name;
    for (const Entity& e : result.entities) {
      if (e.detector == "manual") {
        EXPECT_EQ(e.confidence, 1.0f) << c.name;
      }
    }
  }
}

TEST(AnonymizeText, ExclusionsCompareLowerCaseForms) {
  Session session = new_session();
  session.excluded_values.insert("10.1.2.3");
  const std::string text = "Alice@Corp.Local, alice@corp.local, bob@corp.local, 10.1.2.3";
  const AnonymizeResult result = run(session, text, {}, {"ALICE@CORP.LOCAL"});
  EXPECT_EQ(result.text, "Alice@Corp.Local, alice@corp.local, user1@domain1.example, 10.1.2.3");
  // Exclusions hold for one run; the session's own exclusions stay.
  EXPECT_EQ(run(session, "alice@corp.local 10.1.2.3").text, "user2@domain1.example 10.1.2.3");
}

TEST(AnonymizeText, RevealTableHoldsTheLatestRun) {
  Session session = new_session();
  const std::string text = "mdp: 😀pass, ip 10.1.2.3";
  const AnonymizeResult first = run(session, text);
  ASSERT_EQ(first.entities.size(), 2u);
  EXPECT_EQ(session.reveal_table.size(), 2u);
  EXPECT_EQ(revealed(session, "e1"), "😀pass");
  EXPECT_EQ(revealed(session, "e2"), "10.1.2.3");

  const AnonymizeResult second = run(session, "10.9.9.9");
  ASSERT_EQ(second.entities.size(), 1u);
  EXPECT_EQ(session.reveal_table.size(), 1u);
  EXPECT_EQ(revealed(session, "e1"), "10.9.9.9");
}

TEST(AnonymizeText, InvalidConfigurationFailsTheRunAndKeepsTheSession) {
  Session session = new_session();
  run(session, "10.1.2.3");
  const std::size_t session_size = session.session_mapping.forward_table.size();
  session.config.chunks.overlap_chars = session.config.chunks.max_chars;

  const AnonymizeResult result = run(session, "10.9.9.9 et 10.1.2.3");
  EXPECT_EQ(result.status, RunStatus::kFailed);
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->code, "INVALID_CONFIG");
  EXPECT_EQ(result.error->message,
            "configuration invalide : le chevauchement doit être strictement inférieur à la "
            "taille de chunk");
  EXPECT_EQ(result.text, "");
  EXPECT_TRUE(result.entities.empty());
  EXPECT_TRUE(result.alerts.empty());
  EXPECT_EQ(result.stats.duration_ms, 0u);
  EXPECT_EQ(result.stats.chunks, 0u);
  EXPECT_EQ(result.stats.chunks_failed, 0u);
  EXPECT_TRUE(result.stats.detectors.empty());
  EXPECT_EQ(session.session_mapping.forward_table.size(), session_size);
  EXPECT_EQ(revealed(session, "e1"), "10.1.2.3");
}

TEST(AnonymizeText, SameValueSameSubstituteAcrossRuns) {
  Session session = new_session();
  EXPECT_EQ(run(session, "bob@corp.local").text, "user1@domain1.example");
  EXPECT_EQ(run(session, "bob@corp.local et BOB@CORP.LOCAL").text,
            "user1@domain1.example et user1@domain1.example");
}

// With the pattern detector off, its kinds reach the output and the verification reports them.
TEST(AnonymizeText, SurvivorsAreReportedPerKindInLabelOrder) {
  TavelConfig config;
  config.deterministic.patterns = false;
  Session session = new_session(config);
  const AnonymizeResult result =
      run(session,
          "uuid 123e4567-e89b-12d3-a456-426614174000 de bob@corp.local, copie à "
          "eve@corp.local, hôte 127.0.0.1");
  ASSERT_EQ(result.alerts.size(), 2u);
  EXPECT_EQ(result.alerts[0].code, AlertCode::kVerifySurvivor);
  EXPECT_EQ(result.alerts[0].message,
            "2 valeur(s) de type EMAIL subsistent dans la sortie : relisez le texte avant de "
            "l'envoyer.");
  EXPECT_EQ(result.alerts[1].code, AlertCode::kVerifySurvivor);
  EXPECT_EQ(result.alerts[1].message,
            "1 valeur(s) de type UUID subsistent dans la sortie : relisez le texte avant de "
            "l'envoyer.");
  EXPECT_EQ(result.status, RunStatus::kPartial);
}

TEST(AnonymizeText, OwnSubstitutesAndAllowedValuesAreNoSurvivors) {
  struct Case {
    const char* name;
    bool documentation_ranges;
    std::string text;
  };
  const Case cases[] = {
      // Without the documentation ranges, the substitutes themselves are only known as this
      // session's substitutes.
      {"own substitutes", false,
       "10.1.2.3 2a01:e0a:1:2::5 123e4567-e89b-12d3-a456-426614174000 00:1a:2b:3c:4d:5e"},
      {"allowed values", true, "127.0.0.1 ::1 example.com contact@example.com"},
      {"excluded secret", true, "sk_live_FAKEfake0exampleFAKEfake"},
  };
  for (const Case& c : cases) {
    TavelConfig config;
    config.allowlist.allow_documentation_ranges = c.documentation_ranges;
    Session session = new_session(config);
    const AnonymizeResult result = run(session, c.text, {}, {"SK_LIVE_FAKEFAKE0EXAMPLEFAKEFAKE"});
    EXPECT_TRUE(result.alerts.empty()) << c.name << ": " << result.alerts[0].message;
    EXPECT_EQ(result.status, RunStatus::kComplete) << c.name;
  }
}

// The run as its plain steps, one after the other as they are described: the enabled
// deterministic detectors, resolution and filtering, the manual entities, resolution and filtering
// once more, a rendering with every segment, the entities from its substitute segments with
// positions read in whole UTF-16 tables, and the verification searching the whole output.
AnonymizeResult plain_run(Session& session, const AnonymizeRequest& request) {
  const std::string_view input = request.text;
  AnonymizeResult result;
  Allowlist allowlist = session.config.allowlist;
  for (const std::string& value : session.excluded_values) {
    allowlist.exact.insert(unicode_lower(value));
  }
  for (const std::string& value : request.exclusions) allowlist.exact.insert(unicode_lower(value));
  std::vector<Candidate> candidates;
  for (const DeterministicDetector& detector : deterministic_detectors()) {
    if (!detector.enabled(session.config)) continue;
    result.stats.detectors.emplace_back(detector.name());
    detector.detect(session.config, input, candidates);
  }
  candidates = filter_candidates(resolve_overlaps(std::move(candidates)), input, allowlist);
  for (const ManualEntity& entity : request.manual_entities) {
    if (entity.value.empty()) continue;
    for (std::size_t at = input.find(entity.value); at != std::string_view::npos;
         at = input.find(entity.value, at + entity.value.size())) {
      candidates.push_back({"manual", entity.type, at, at + entity.value.size(), 1.0f});
    }
  }
  candidates = filter_candidates(resolve_overlaps(std::move(candidates)), input, allowlist);
  const RenderedText rendered = render_substitutes(session.session_mapping, input, candidates);
  clear_reveal_table(session);
  const std::vector<std::uint32_t> in = utf16_offsets(input);
  const std::vector<std::uint32_t> out = utf16_offsets(rendered.text);
  std::size_t next = 0;
  for (const RenderSegment& segment : rendered.segments) {
    if (!segment.is_substitute) continue;
    const Candidate& c = candidates.at(next++);
    const std::string number = std::to_string(next);
    const std::string id = "e" + number;
    result.entities.push_back(
        {id, c.kind, in[c.start], in[c.end], out[segment.out_start], out[segment.out_end],
         rendered.text.substr(segment.out_start, segment.out_end - segment.out_start), c.detector,
         c.confidence});
    session.reveal_table.try_emplace(id,
                                     slice_on_char_boundaries(input, c.start, c.end).value_or(""));
  }
  result.alerts = verify_output(rendered.text, session.session_mapping, allowlist);
  result.status = result.alerts.empty() ? RunStatus::kComplete : RunStatus::kPartial;
  result.text = rendered.text;
  return result;
}

void expect_same_run(const AnonymizeResult& run, const AnonymizeResult& plain) {
  ASSERT_EQ(run.text, plain.text);
  ASSERT_EQ(run.entities.size(), plain.entities.size());
  for (std::size_t i = 0; i < run.entities.size(); ++i) {
    const Entity& a = run.entities[i];
    const Entity& b = plain.entities[i];
    SCOPED_TRACE(b.id);
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.source_start, b.source_start);
    EXPECT_EQ(a.source_end, b.source_end);
    EXPECT_EQ(a.start, b.start);
    EXPECT_EQ(a.end, b.end);
    EXPECT_EQ(a.substitute, b.substitute);
    EXPECT_EQ(a.detector, b.detector);
    EXPECT_EQ(a.confidence, b.confidence);
  }
  EXPECT_EQ(run.alerts, plain.alerts);
  EXPECT_EQ(run.status, plain.status);
  EXPECT_EQ(run.stats.detectors, plain.stats.detectors);
}

std::map<std::string, std::string> reveal_entries(const Session& session) {
  std::map<std::string, std::string> entries;
  for (const WipedEntry entry : session.reveal_table) entries.emplace(entry.first, entry.second);
  return entries;
}

std::map<std::string, std::string> reverse_entries(const Session& session) {
  std::map<std::string, std::string> entries;
  for (const WipedEntry entry : session.session_mapping.reverse_table) {
    entries.emplace(entry.first, entry.second);
  }
  return entries;
}

// Pieces of dense technical text: values of every kind (some allowed, some long enough to need
// the heap, secrets with their own kind names), characters that count two UTF-16 units, and the
// separators that join or split values.
std::string random_piece(std::mt19937& random) {
  static const std::vector<std::string_view> kPieces = {"10.1.2.3",
                                                        "10.1.2.4",
                                                        "127.0.0.1",
                                                        "192.0.2.10",
                                                        "2a01:e0a:1:2::5",
                                                        "10.0.0.0/8",
                                                        "bob@corp.local",
                                                        "contact@example.com",
                                                        "srv-web01.corp.fr",
                                                        "00:1a:2b:3c:4d:5e",
                                                        "123e4567-e89b-12d3-a456-426614174000",
                                                        "06 12 34 56 78",
                                                        "/home/alice/x",
                                                        "https://u:p@intranet.corp.fr:8443/x",
                                                        "Zx9Qw3Er7Ty1Ui5Op2As6Df4Gh8Jk0L",
                                                        "ghp_abcdefghijklmnopqrstuvwxyz0123456789",
                                                        "xoxb-123456789012-abcdefABCDEF",
                                                        "<PERSON_1>",
                                                        "😀",
                                                        "é",
                                                        " ",
                                                        "\t",
                                                        "\n",
                                                        "=",
                                                        ":",
                                                        ".",
                                                        "/",
                                                        "Orion",
                                                        "mot"};
  static const std::string_view kKeyChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  static const std::string_view kPasswordChars =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  switch (random() % 6) {
    case 0: {
      std::string key = "AKIA";
      for (int i = 0; i < 16; ++i) key += kKeyChars[random() % kKeyChars.size()];
      return key + " ";
    }
    case 1: {
      std::string line = "password=";
      for (int i = 0; i < 12; ++i) line += kPasswordChars[random() % kPasswordChars.size()];
      return line + "\n";
    }
    default:
      return std::string(kPieces[random() % kPieces.size()]);
  }
}

// Dense texts, run after run in one session, give what the plain steps give: the same output,
// entities, alerts and reveal table, and the same session tables.
TEST(AnonymizeText, MatchesThePlainStepsOnRandomDenseTexts) {
  std::mt19937 random(20261215);
  for (int session_round = 0; session_round < 40; ++session_round) {
    TavelConfig config;
    // Without the pattern detector, its kinds survive in the output.
    config.deterministic.patterns = session_round % 4 != 3;
    config.allowlist.allow_documentation_ranges = session_round % 3 != 2;
    Session session = new_session(config);
    Session plain_session = new_session(config);
    for (int run_round = 0; run_round < 8; ++run_round) {
      AnonymizeRequest request;
      const int pieces = static_cast<int>(random() % 120);
      for (int i = 0; i < pieces; ++i) request.text += random_piece(random);
      if (random() % 3 == 0 && !request.text.empty()) {
        const std::size_t at = random() % request.text.size();
        request.manual_entities.push_back(
            {request.text.substr(at, 1 + random() % 12),
             random() % 2 == 0 ? EntityKind(KindTag::kProject) : EntityKind::secret("MANUAL")});
      }
      if (random() % 4 == 0) request.exclusions.push_back("BOB@CORP.LOCAL");
      SCOPED_TRACE(request.text);
      expect_same_run(anonymize_text(session, request, nullptr), plain_run(plain_session, request));
      EXPECT_EQ(reveal_entries(session), reveal_entries(plain_session));
      EXPECT_EQ(reverse_entries(session), reverse_entries(plain_session));
      EXPECT_EQ(session.session_mapping.forward_table.size(),
                plain_session.session_mapping.forward_table.size());
      // Each table has its own hash seed: compared in key order.
      const auto& counters = session.session_mapping.counters;
      const auto& plain_counters = plain_session.session_mapping.counters;
      EXPECT_EQ(std::map(counters.begin(), counters.end()),
                std::map(plain_counters.begin(), plain_counters.end()));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace tavel
