/*
 * Tests load_startup_settings against real files. When there is no regular file (missing, a
 * directory, a dangling link, a pipe, or a missing parent directory), it returns the defaults with
 * no warning and creates nothing. A regular file, or a link to one, is read. Invalid UTF-8, TOML
 * errors, wrong types and refused values fall back to the defaults with a French warning, and the
 * file keeps its bytes. Each test works in a temporary directory of its own, which is removed
 * afterwards.
 */
#include "startup/startup_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tavel {
namespace {

namespace fs = std::filesystem;

class StartupSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs and tests from sharing a directory.
    dir_ = fs::temp_directory_path() /
           ("tavel-settings-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode writes the bytes as given, which the invalid UTF-8 case needs; the return value is
  // the full path.
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return (dir_ / name).string();
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

TEST_F(StartupSettingsTest, UsesDefaultsSilentlyWithoutARegularFile) {
  fs::create_directory(dir_ / "a directory");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  // A FIFO is not a regular file and must be handled like a missing one.
  ASSERT_EQ(mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  for (const char* name : {"missing", "a directory", "dangling", "pipe"}) {
    const auto loaded = load_startup_settings((dir_ / name).string());
    EXPECT_EQ(loaded.settings, default_config()) << name;
    EXPECT_EQ(loaded.load_warning, std::nullopt) << name;
  }
  // Loading never creates the file or, as checked below, its directory.
  EXPECT_FALSE(fs::exists(dir_ / "missing")) << "nothing is created";
  const auto under_missing_dir =
      load_startup_settings((dir_ / "no dir" / "settings.toml").string());
  EXPECT_EQ(under_missing_dir.load_warning, std::nullopt);
  EXPECT_FALSE(fs::exists(dir_ / "no dir"));
}

TEST_F(StartupSettingsTest, ReadsAFileOrALinkToOne) {
  const std::string path = write("settings.toml", "clipboard_clear_seconds = 5\n");
  fs::create_symlink(path, dir_ / "link.toml");
  for (const auto& file : {path, (dir_ / "link.toml").string()}) {
    const auto loaded = load_startup_settings(file);
    EXPECT_EQ(loaded.settings.clipboard_clear_seconds, 5u) << file;
    EXPECT_EQ(loaded.load_warning, std::nullopt) << file;
  }
  // An empty file and a file that holds only a comment both give the defaults with no warning.
  for (const char* empty : {"", "# Réglages de Tessavel\n"}) {
    const auto loaded = load_startup_settings(write("empty.toml", empty));
    EXPECT_EQ(loaded.settings, default_config());
    EXPECT_EQ(loaded.load_warning, std::nullopt);
  }
}

TEST_F(StartupSettingsTest, FallsBackWithAWarningAndLeavesTheFileAlone) {
  const struct {
    const char* name;
    std::string bytes;
    std::string warning_start;
  } cases[] = {
      {"not UTF-8", "global_shortcut = \"Ctrl+\xff\"\n",
       "réglages illisibles (stream did not contain valid UTF-8) : valeurs par défaut appliquées"},
      {"TOML error", "clipboard_clear_seconds = = 5\n",
       "réglages illisibles (TOML parse error at line 1, column"},
      {"wrong type", "clipboard_clear_seconds = \"soixante\"\n",
       "réglages illisibles (TOML parse error at line 1"},
      {"invalid value", "mode = \"ollama\"\n[ollama]\nurl = \"http://192.0.2.7:11434\"\n",
       "réglages invalides (URL de détecteur refusée : seul le loopback est autorisé "
       "(http://192.0.2.7:11434)) : valeurs par défaut appliquées"},
  };
  // Each case checks both ends of the warning: the start, which carries the reason, and the fixed
  // suffix.
  for (const auto& test : cases) {
    const std::string path = write("settings.toml", test.bytes);
    const auto loaded = load_startup_settings(path);
    EXPECT_EQ(loaded.settings, default_config()) << test.name;
    ASSERT_TRUE(loaded.load_warning.has_value()) << test.name;
    EXPECT_TRUE(loaded.load_warning->starts_with(test.warning_start))
        << test.name << ": " << *loaded.load_warning;
    EXPECT_TRUE(loaded.load_warning->ends_with(") : valeurs par défaut appliquées")) << test.name;
    // The rejected file must be left byte for byte as written; it is not replaced with the
    // defaults.
    EXPECT_EQ(read(path), test.bytes) << test.name;
  }
}

}  // namespace
}  // namespace tavel
