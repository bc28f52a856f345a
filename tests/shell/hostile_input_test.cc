// What a hostile page or a hostile settings file can send never ends the application: each test
// starts the application (with the test page) on a desktop of its own, feeds it through the real
// bridge or the real settings file, and checks the answers and that the process goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "startup/build_app_manifest.h"
#include "startup/page_assets.h"
#include "support/desktop_session.h"
#include "support/webdriver.h"

namespace tavel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto kPageTimeout = 10s;

// Calls a command from the page and answers {ok: result} or {error: text}.
constexpr char kCall[] = R"(
  const call = async (name, args) => {
    try { return {ok: await invoke(name, args)}; } catch (e) { return {error: e.message}; }
  };)";

class HostileInputTest : public ::testing::Test {
 protected:
  // Starts the application and waits for its page's script.
  void open_page() {
    page_ = std::make_unique<WebDriverSession>(TAVEL_APP, std::vector<std::string>{});
    ASSERT_TRUE(eventually(
        [&] {
          return page_->execute("return document.getElementById('status').textContent;") == "prête";
        },
        kPageTimeout));
  }
  // Runs `body` in the page with call() defined, the promise it returns awaited.
  json calls(const std::string& body) { return page_->execute_async(kCall + body); }
  void expect_still_answering() {
    EXPECT_EQ(calls("return await call('app_info');")["ok"]["app_version"], "1.0.0");
  }

  DesktopSession desktop_;
  std::unique_ptr<WebDriverSession> page_;
};

// A string that the page cut between the halves of a pair, or made so on purpose, once made the
// JSON reader refuse the arguments and the application abort. Each unpaired half reads as U+FFFD,
// one UTF-16 unit as before, so the page's offsets still hold.
TEST_F(HostileInputTest, LoneSurrogateFromThePageIsReadAsReplacementCharacter) {
  open_page();
  const json answers = calls(R"(
    const anonymized = await call('anonymize',
        {request: {text: 'x\ud800 10.1.2.3', exclusions: ['\udc00'], ['\ud800']: 1}});
    return {
      anonymized,
      restored: await call('restore', {text: anonymized.ok.text + '\udc00\ud83d\ude00'}),
      escape_text: await call('restore', {text: 'a\\ud800b'}),
      excluded: await call('exclude_value', {value: '\udbffÉ'}),
      unknown: await call('x\ud800', {}),
      zero_in_name: await call('restore\u0000', {text: 'a'}),
    };)");
  const json& anonymized = answers["anonymized"]["ok"];
  EXPECT_EQ(anonymized["text"], "x\uFFFD 192.0.2.10") << answers["anonymized"];
  ASSERT_EQ(anonymized["entities"].size(), 1u);
  EXPECT_EQ(anonymized["entities"][0]["source_start"], 3);
  EXPECT_EQ(anonymized["entities"][0]["source_end"], 11);
  EXPECT_EQ(answers["restored"]["ok"],
            json({{"text", "x\uFFFD 10.1.2.3\uFFFD😀"}, {"restored", 1}}));
  EXPECT_EQ(answers["escape_text"]["ok"]["text"], "a\\ud800b");
  EXPECT_EQ(answers["excluded"], json({{"ok", nullptr}}));
  EXPECT_EQ(answers["unknown"]["error"], "commande inconnue : x\uFFFD");
  EXPECT_TRUE(answers["zero_in_name"].contains("error")) << "a name with a zero ran a command";
  expect_still_answering();
}

TEST_F(HostileInputTest, MalformedCommandMessagesAreRefusedInFrench) {
  open_page();
  const json answers = calls(R"(
    const post = async (message) => {
      try {
        return {ok: await window.webkit.messageHandlers.tavel.postMessage(message)};
      } catch (e) { return {error: e.message}; }
    };
    return [await post({cmd: 1, args: {}}), await post({args: {}}), await post('app_info')];)");
  for (const json& answer : answers) {
    EXPECT_EQ(answer, json({{"error", "message de commande invalide"}}));
  }
  expect_still_answering();
}

// A dotted key of `parts` parts, "k.k.…k".
std::string dotted_key(std::size_t parts) {
  std::string key = "k";
  for (std::size_t i = 1; i < parts; ++i) key += ".k";
  return key;
}

std::filesystem::path settings_file() {
  return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) /
         build_app_manifest(page_asset_table()).identifier / "settings.toml";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr char kTooDeep[] =
    "imbrication trop profonde : plus de 256 niveaux de tables et de tableaux";

// 80 KB of dotted key parts once overflowed the TOML parser's stack at every start, and a table
// header of 100,000 parts killed the running application through an import.
TEST_F(HostileInputTest, SettingsNestedTensOfThousandsDeepNoLongerCrash) {
  const std::string deep_file = dotted_key(40'000) + " = 1\n";
  std::filesystem::create_directories(settings_file().parent_path());
  std::ofstream(settings_file()) << deep_file;
  open_page();
  const json start = calls("return await call('get_settings');")["ok"];
  const std::string warning = start["warning"];
  EXPECT_TRUE(warning.starts_with("réglages illisibles (TOML parse error at line 1, column 514\n"))
      << warning.substr(0, 80);
  EXPECT_TRUE(warning.ends_with(std::string(kTooDeep) + "\n) : valeurs par défaut appliquées"))
      << warning.substr(warning.size() - 120);
  EXPECT_EQ(start["config"]["clipboard_clear_seconds"], 60);
  EXPECT_EQ(read_file(settings_file()), deep_file) << "the rejected file was changed";

  const json imported =
      calls("return await call('import_settings', {tomlSource: " +
            json("clipboard_clear_seconds = 5\n[" + dotted_key(100'000) + "]").dump() + "});");
  const std::string error = imported["error"];
  EXPECT_TRUE(error.starts_with("TOML invalide : TOML parse error at line 2, column 513\n"))
      << error.substr(0, 80);
  EXPECT_TRUE(error.ends_with(std::string(kTooDeep) + "\n"));
  EXPECT_EQ(calls("return await call('get_settings');")["ok"]["config"]["clipboard_clear_seconds"],
            60);
  EXPECT_EQ(read_file(settings_file()), deep_file);
}

}  // namespace
}  // namespace tavel::testing
