/*
 * Exercises write_settings_file on real directories. It creates missing parent directories, writes
 * the text export_settings_text gives, keeps the mode and symlink of a file it replaces, and on
 * failure leaves the old file and no stray temporary. Errors are French messages naming the path
 * and the OS error with its number. A fixture gives each test a fresh temporary directory and a
 * fixed umask so the expected modes are predictable.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "settings/settings_toml_writer.h"
#include "settings_test_support.h"

namespace tavel {
namespace {

namespace fs = std::filesystem;

class WriteSettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavel-settings-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the name of the created
    // directory.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::permissions(dir_, fs::perms::all);
    // With umask 022, new files come out 0644 and directories 0755, the modes the first test
    // expects; TearDown restores the old mask.
    old_mask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(old_mask_);
    std::error_code ignored;
    // The read-only test removes write permission from locked, which would stop remove_all
    // deleting its contents. The error code absorbs the failure when that directory does not
    // exist.
    fs::permissions(dir_ / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(dir_);
  }

  static std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static unsigned mode_of(const fs::path& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // Keeps the permission bits plus setuid, setgid and sticky, and drops the file-type bits.
    return st.st_mode & 07777;
  }
  // Names in the directory, so a leftover temporary file shows.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  mode_t old_mask_ = 0;
};

TEST_F(WriteSettingsFile, CreatesTheDirectoryChainAndWritesHeaderAndToml) {
  const fs::path path = dir_ / "config" / "tessavel" / "settings.toml";
  const TavelConfig config = testing::varied_config();
  ASSERT_TRUE(write_settings_file(path, config).ok());
  EXPECT_EQ(contents(path), export_settings_text(config).value());
  EXPECT_EQ(mode_of(path), 0644u);
  EXPECT_EQ(mode_of(dir_ / "config"), 0755u);
  // The first entry in the new directory must be the settings file itself, not a leftover
  // temporary.
  EXPECT_EQ(fs::directory_iterator(path.parent_path())->path(), path);  // no temporary left
}

TEST_F(WriteSettingsFile, ReplacesTheContentAndKeepsPermissionsAndLinks) {
  const fs::path real = dir_ / "real.toml";
  const fs::path link = dir_ / "settings.toml";
  std::ofstream(real) << "old content that is longer than nothing";
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  // The link is relative, and it must still be a link afterwards rather than being replaced by a
  // regular file.
  fs::create_symlink(real.filename(), link);

  ASSERT_TRUE(write_settings_file(link, default_config()).ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(real), export_settings_text(default_config()).value());
  // 0600 survives although the umask alone would give 0644, so the existing mode is carried over.
  EXPECT_EQ(mode_of(real), 0600u);
  EXPECT_EQ(entries(), (std::vector<std::string>{"real.toml", "settings.toml"}));
}

TEST_F(WriteSettingsFile, ValuesBeyondTheTomlRangeLeaveTheFileAlone) {
  const fs::path path = dir_ / "settings.toml";
  std::ofstream(path) << "previous";
  TavelConfig config;
  // 2^64−1 does not fit TOML's signed 64-bit integers, so serialisation fails before any write and
  // the old content stays.
  config.clipboard_clear_seconds = 18446744073709551615u;
  Result<Unit, std::string> written = write_settings_file(path, config);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(),
            "sérialisation des réglages impossible : out-of-range value for u64 type");
  EXPECT_EQ(contents(path), "previous");
  EXPECT_EQ(entries(), (std::vector<std::string>{"settings.toml"}));
}

TEST_F(WriteSettingsFile, AFileInTheWayOfTheDirectoryFails) {
  // The 0xFF byte is not valid UTF-8, and the expected messages show it as U+FFFD.
  const fs::path file = dir_ / "not-a-dir\xff";
  std::ofstream(file) << "x";
  Result<Unit, std::string> written = write_settings_file(file / "settings.toml", default_config());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "création de " + dir_.string() +
                                 "/not-a-dir\uFFFD impossible : File exists (os error 17)");
  // One level deeper, creating sub fails with ENOTDIR instead of EEXIST, and each message names
  // the directory it tried to create.
  written = write_settings_file(file / "sub" / "settings.toml", default_config());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "création de " + dir_.string() +
                                 "/not-a-dir\uFFFD/sub impossible : Not a directory (os error 20)");
}

TEST_F(WriteSettingsFile, ADirectoryInPlaceOfTheFileFailsAndStays) {
  const fs::path path = dir_ / "settings.toml";
  fs::create_directory(path);
  Result<Unit, std::string> written = write_settings_file(path, default_config());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(),
            "écriture de " + path.string() + " impossible : Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(entries(), (std::vector<std::string>{"settings.toml"}));
}

// The superuser ignores directory permissions, so the write runs in a child process that drops
// to an unprivileged user first.
TEST_F(WriteSettingsFile, AReadOnlyDirectoryFails) {
  const fs::path locked = dir_ / "locked";
  fs::create_directory(locked);
  std::ofstream(locked / "settings.toml") << "previous";
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const fs::path path = locked / "settings.toml";
  const std::string expected =
      "écriture de " + path.string() + " impossible : Permission denied (os error 13)";

  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child sends its outcome through the pipe and leaves with _exit. _exit skips the atexit
  // handlers and stdio flushing inherited from the test process.
  if (child == 0) {
    ::close(channel[0]);
    constexpr uid_t kNobody = 65534;
    // setgid must come before setuid, because a process that has dropped to an unprivileged user
    // can no longer change its group. Exit code 2 marks a failed drop and 3 a short write to the
    // pipe.
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    Result<Unit, std::string> written = write_settings_file(path, default_config());
    const std::string report = written.ok() ? "written" : written.error();
    const bool sent =
        ::write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    ::_exit(sent ? 0 : 3);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[512];
  // Reading stops at end of file once the child exits, because the parent has already closed its
  // own copy of the write end.
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(report, expected);
  EXPECT_EQ(contents(path), "previous");
}

TEST(WriteSettingsFileRelative, APathWithoutDirectoryCreatesNothing) {
  const fs::path before = fs::current_path();
  std::string pattern = (fs::temp_directory_path() / "tavel-relative-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  // The working directory changes for the whole process, so it is restored before the temporary
  // directory is removed.
  fs::current_path(pattern);
  EXPECT_TRUE(write_settings_file("settings.toml", default_config()).ok());
  EXPECT_TRUE(fs::is_regular_file("settings.toml"));
  fs::current_path(before);
  fs::remove_all(pattern);
}

}  // namespace
}  // namespace tavel
