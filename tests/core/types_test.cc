#include "tavel/types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "intern.h"

namespace tavel {
namespace {

constexpr std::string_view kKeptText = "a text interned for the whole process";

// Destroyed at exit, after the interned texts were made: it still reads its view then.
struct ReadsItsViewAtExit {
  std::string_view view;
  ~ReadsItsViewAtExit() {
    if (!view.empty() && view != kKeptText) std::abort();
  }
};
ReadsItsViewAtExit reads_at_exit;

TEST(Intern, KeepsOneCopyOfEachTextToTheEnd) {
  std::string source(kKeptText);
  const std::string& kept = intern(source);
  source.assign(source.size(), 'x');
  EXPECT_EQ(kept, kKeptText);
  EXPECT_EQ(&intern(kKeptText), &kept);
  EXPECT_NE(&intern("A text interned for the whole process"), &kept);
  reads_at_exit.view = kept;
}

TEST(ParseEntityKind, AcceptsLabelsAliasesAndSecrets) {
  struct Case {
    std::string_view input;
    EntityKind expected;
  };
  const Case cases[] = {
      {"org", KindTag::kOrganization},         {"  person\t", KindTag::kPerson},
      {"\u00a0Uuid\u3000", KindTag::kUuid},    {"secret_aws", EntityKind::secret("AWS")},
      {"SECRET_ x", EntityKind::secret(" X")}, {"path_user", KindTag::kPathUser},
  };
  for (const auto& c : cases) {
    auto parsed = parse_entity_kind(c.input);
    ASSERT_TRUE(parsed.ok()) << c.input;
    EXPECT_EQ(parsed.value(), c.expected) << c.input;
  }
}

TEST(ParseEntityKind, FailureReturnsTheInputUnchanged) {
  for (std::string_view input :
       {"organisation", "SECRET_", " secret_ ", "PATH USER", "", " ip v4 "}) {
    auto parsed = parse_entity_kind(input);
    ASSERT_FALSE(parsed.ok()) << input;
    EXPECT_EQ(parsed.error(), input);
  }
}

TEST(ParseEntityKind, EveryLabelParsesBack) {
  for (int i = 0; i < kKindCount; ++i) {
    EntityKind kind = static_cast<KindTag>(i);
    if (kind.is_secret()) kind = EntityKind::secret("GITHUB_TOKEN");
    auto parsed = parse_entity_kind(entity_kind_label(kind));
    ASSERT_TRUE(parsed.ok()) << i;
    EXPECT_EQ(parsed.value(), kind);
  }
}

TEST(EntityKindOrder, ByIndexThenSecretName) {
  EXPECT_LT(EntityKind(KindTag::kMac), EntityKind::secret("A"));
  EXPECT_LT(EntityKind::secret("ZZZ"), EntityKind(KindTag::kPassword));
  EXPECT_LT(EntityKind::secret("A"), EntityKind::secret("B"));
  EXPECT_EQ(EntityKind::secret("A"), EntityKind::secret("A"));
  EXPECT_NE(EntityKind::secret("A"), EntityKind::secret("a"));
  EXPECT_EQ(EntityKind(KindTag::kIpv4), EntityKind(KindTag::kIpv4));
}

// A kind keeps the process's own copy of its secret name: the text it was made or parsed from may
// go at once (a long name lives on the heap, where a stale view would be caught).
TEST(EntityKind, SecretNamesOutliveTheTextsTheyCameFrom) {
  const std::string name(40, 'N');
  EntityKind made;
  EntityKind parsed;
  {
    std::string source = name;
    made = EntityKind::secret(source);
    std::string label = "secret_" + std::string(40, 'n');
    parsed = parse_entity_kind(label).value();
    source.assign(40, 'x');
    label.assign(47, 'x');
  }
  EXPECT_EQ(made.secret_name(), name);
  EXPECT_EQ(parsed.secret_name(), name);
  EXPECT_EQ(made, parsed);
  EXPECT_EQ(entity_kind_label(parsed), "SECRET_" + name);
  EXPECT_EQ(EntityKind(KindTag::kPassword).secret_name(), "");
  EXPECT_EQ(EntityKind::secret(""), EntityKind(KindTag::kSecret));
}

TEST(CoreErrorText, FrenchTextsCodesAndDiagnostics) {
  struct Case {
    CoreError error;
    std::string_view code;
    std::string_view text;
    std::string_view diagnostic;
  };
  const Case cases[] = {
      {CoreError::invalid_rule("secrets.toml", "x"), "INVALID_RULE",
       "règle invalide dans secrets.toml : x",
       R"(InvalidRule { file: "secrets.toml", message: "x" })"},
      {CoreError::invalid_config("m"), "INVALID_CONFIG", "configuration invalide : m",
       R"(InvalidConfig("m"))"},
      {CoreError::non_loopback_url("http://a\"b"), "NON_LOOPBACK_URL",
       "URL de détecteur refusée : seul le loopback est autorisé (http://a\"b)",
       R"(NonLoopbackUrl("http://a\"b"))"},
      {CoreError::detector_unavailable("ollama", "x"), "DETECTOR_UNAVAILABLE",
       "détecteur ollama indisponible : x",
       R"(DetectorUnavailable { detector: "ollama", reason: "x" })"},
      {CoreError::detector_failed("ollama", "y"), "DETECTOR_FAILED",
       "détecteur ollama en échec : y", R"(DetectorFailed { detector: "ollama", reason: "y" })"},
      {CoreError::io("disque plein"), "IO_ERROR", "erreur d'entrée/sortie : disque plein",
       R"(Io("disque plein"))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core_error_code(c.error), c.code);
    EXPECT_EQ(core_error_text(c.error), c.text);
    EXPECT_EQ(core_error_diagnostic(c.error), c.diagnostic);
  }
}

TEST(Names, StatusAndAlertCodes) {
  EXPECT_EQ(run_status_name(RunStatus::kPartial), "partial");
  EXPECT_EQ(alert_code_name(AlertCode::kModelUnknownType), "MODEL_UNKNOWN_TYPE");
  EXPECT_EQ(alert_code_name(AlertCode::kCancelled), "CANCELLED");
}

}  // namespace
}  // namespace tavel
