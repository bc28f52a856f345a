// The settings sheet's commands through the dispatcher, with the real settings file on disk.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "command_harness.h"
#include "settings/settings_json.h"
#include "settings/settings_toml_writer.h"

namespace tavel {
namespace {

using test_support::CommandHarness;
using Json = nlohmann::json;

// Exact refusal text for a GLiNER threshold outside 0 to 1; import_settings gives the same text
// behind the prefix "réglages refusés : ".
constexpr std::string_view kGlinerThreshold =
    "configuration invalide : le seuil de confiance GLiNER doit être compris entre 0 et 1";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Reads the base domain from the live session's configuration while holding the app-state lock.
// This can differ from what get_settings reports once a save has failed to reach disk.
std::string base_domain_in_use(CommandHarness& harness) {
  auto state = lock_app_state(harness.state());
  return state->session.config.substitutes.base_domain;
}

TEST(GetSettings, HandsTheWarningOverOnce) {
  // The second argument is a load warning. The first get_settings answer carries it along with the
  // settings path and config, and later answers give null.
  CommandHarness harness(default_config(),
                         "réglages invalides (x) : valeurs par défaut appliquées");
  const Json first = Json::parse(harness.ok("get_settings"));
  EXPECT_EQ(first["warning"], "réglages invalides (x) : valeurs par défaut appliquées");
  EXPECT_EQ(first["path"], harness.settings_path().string());
  EXPECT_EQ(first["config"]["entropy"]["threshold"], 4.0);
  EXPECT_TRUE(Json::parse(harness.ok("get_settings"))["warning"].is_null());
}

TEST(SaveSettings, AbsentKeysTakeDefaultsAndTheFileIsWritten) {
  CommandHarness harness;
  // Only one key is sent, so every other setting takes its default. The answer is JSON null, and
  // the file holds exactly the exported TOML of that configuration.
  EXPECT_EQ(harness.ok("save_settings", R"({"config":{"substitutes":{"base_domain":"corp"}}})"),
            "null");
  TavelConfig expected = default_config();
  expected.substitutes.base_domain = "corp";
  EXPECT_EQ(read_file(harness.settings_path()), export_settings_text(expected).value());
  EXPECT_EQ(Json::parse(harness.ok("get_settings"))["config"]["substitutes"]["base_domain"],
            "corp");
  EXPECT_EQ(base_domain_in_use(harness), "corp");
}

TEST(SaveSettings, RefusalsChangeNothing) {
  CommandHarness harness;
  EXPECT_EQ(harness.error("save_settings", R"({"config":{"gliner":{"threshold":2}}})"),
            kGlinerThreshold);
  EXPECT_EQ(harness.error("import_settings", R"({"tomlSource":"[gliner]\nthreshold = 2\n"})"),
            "réglages refusés : " + std::string(kGlinerThreshold));
  // rfind with start 0 checks only that the message begins with the prefix, because the parser's
  // own wording follows it.
  EXPECT_EQ(harness.error("import_settings", R"({"tomlSource":"= pas du toml"})")
                .rfind("TOML invalide : ", 0),
            0u);
  // None of the three refusals may create the settings file.
  EXPECT_FALSE(std::filesystem::exists(harness.settings_path()));
}

TEST(SaveSettings, FailedWriteKeepsTheNewConfigurationInTheSessionOnly) {
  CommandHarness harness;
  // A plain file where the settings directory should be: the write must fail, even as root.
  std::ofstream(harness.settings_path().parent_path()) << "x";
  const std::string error =
      harness.error("save_settings", R"({"config":{"substitutes":{"base_domain":"corp"}}})");
  EXPECT_NE(error.find("impossible"), std::string::npos) << error;
  // The session already uses the new value, while get_settings still reports "example".
  EXPECT_EQ(base_domain_in_use(harness), "corp");
  EXPECT_EQ(Json::parse(harness.ok("get_settings"))["config"]["substitutes"]["base_domain"],
            "example");
}

TEST(ImportSettings, AnswersTheImportedSettingsAndExportRoundTrips) {
  CommandHarness harness;
  const Json imported = Json::parse(
      harness.ok("import_settings",
                 R"({"tomlSource":"clipboard_clear_seconds = 5\n[chunks]\nmax_chars = 900\n"})"));
  EXPECT_EQ(imported["clipboard_clear_seconds"], 5);
  EXPECT_EQ(imported["chunks"]["max_chars"], 900);
  // export_settings answers the file's text as a JSON string. Importing that text again must give
  // back the settings now in force, compared after parsing both JSON forms.
  const std::string exported = Json::parse(harness.ok("export_settings")).get<std::string>();
  EXPECT_EQ(exported, read_file(harness.settings_path()));
  const Json reimported =
      Json::parse(harness.ok("import_settings", Json{{"tomlSource", exported}}.dump()));
  const Json current = Json::parse(harness.ok("get_settings"))["config"];
  EXPECT_EQ(settings_from_json(reimported).value(), settings_from_json(current).value());
}

}  // namespace
}  // namespace tavel
