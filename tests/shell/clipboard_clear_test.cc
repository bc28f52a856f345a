// The copy command and its clearing of the clipboard, for real: each test runs the application
// (TAVEL_APP, set by the build) on a desktop of its own, calls copy_output from the page with a
// clearing delay of 2 seconds, and watches the clipboard from outside with xclip as another
// program would.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/desktop_session.h"
#include "support/webdriver.h"

namespace tavel::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::chrono::seconds kDelay(2);
// How long a test watches for a change that must not come.
constexpr auto kWatch = kDelay + 1500ms;
// How late a clearing may come on a loaded machine: its thread wakes, then reads and writes
// through the main loop. Only a failing test waits that long.
constexpr auto kClearTimeout = 30s;
constexpr auto kToolTimeout = 10s;

// A change of the clipboard's content, seen by a read that ended at `seen`.
struct Change {
  Clock::time_point seen;
  std::string text;
};

void PrintTo(const Change& change, std::ostream* out) { *out << "\"" << change.text << "\""; }

class ClipboardClearTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = std::make_unique<WebDriverSession>(TAVEL_APP, std::vector<std::string>{});
    set_clear_delay(kDelay.count());
  }

  // Saves the settings with `seconds` as the clearing delay, as the settings sheet does.
  void set_clear_delay(std::chrono::seconds::rep seconds) {
    EXPECT_EQ(page_->execute_async(R"(
      const current = await invoke('get_settings');
      const config = {...current.config, clipboard_clear_seconds: )" +
                                   std::to_string(seconds) + R"(};
      return await invoke('save_settings', {config});)"),
              nullptr);
  }

  // Copies `text` through the command; answers the delay that applies.
  json copy(const std::string& text) {
    return page_->execute_async("return await invoke('copy_output', {text: " + json(text).dump() +
                                "});");
  }

  // What another program asking for `target` now would get: by default, the text it pastes;
  // "TIMESTAMP" answers when the owner took the clipboard, on the X server's clock.
  std::string clipboard(const std::string& target = "UTF8_STRING") {
    return run_tool({"xclip", "-o", "-selection", "clipboard", "-t", target},
                    desktop_.home() + "/paste.out", kToolTimeout)
        .value_or("(xclip did not finish)");
  }

  // Watches the clipboard while it holds `text`, until `deadline`.
  std::optional<Change> change_from(const std::string& text, Clock::time_point deadline) {
    while (Clock::now() < deadline) {
      std::string now = clipboard();
      if (now != text) return Change{Clock::now(), std::move(now)};
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }

  // How many clearings are still to come: each waits in a thread of its own, named "tavel-clear"
  // by the copy command.
  std::size_t clearings_to_come() { return threads_named(page_->application_pid(), "tavel-clear"); }

  // Waits until at most `left` clearings are still to come.
  bool clearings_done(std::size_t left = 0) {
    return eventually([&] { return clearings_to_come() <= left; }, kClearTimeout);
  }

  DesktopSession desktop_;
  std::unique_ptr<WebDriverSession> page_;
};

TEST_F(ClipboardClearTest, NoDelayKeepsTheText) {
  set_clear_delay(0);
  EXPECT_EQ(copy("sortie ✓"), 0);
  EXPECT_EQ(clearings_to_come(), 0u);
  EXPECT_EQ(change_from("sortie ✓", Clock::now() + kWatch), std::nullopt);
}

TEST_F(ClipboardClearTest, ClearsAfterTheDelay) {
  // Windows line ends, a lone carriage return and a zero byte must read back unchanged, or the
  // clearing would never recognise its text.
  const std::string text = "mot de passe : hunter2 ✓\r\nsuite\rfin\0."s;
  const auto start = Clock::now();
  EXPECT_EQ(copy(text), 2);
  EXPECT_EQ(clipboard(), text);
  const auto change = change_from(text, Clock::now() + kClearTimeout);
  ASSERT_TRUE(change.has_value()) << "not cleared";
  EXPECT_EQ(change->text, "") << "the clearing leaves an empty text";
  EXPECT_GE(change->seen - start, kDelay) << "cleared early";
}

TEST_F(ClipboardClearTest, LaterCopyIsLeftToItsOwnClearing) {
  const auto start_a = Clock::now();
  EXPECT_EQ(copy("texte A"), 2);
  std::this_thread::sleep_until(start_a + 1s);
  const auto start_b = Clock::now();
  EXPECT_EQ(copy("texte B"), 2);
  const auto change = change_from("texte B", Clock::now() + kClearTimeout);
  ASSERT_TRUE(change.has_value()) << "B not cleared";
  EXPECT_EQ(change->text, "");
  EXPECT_GE(change->seen - start_b, kDelay) << "A's clearing took B";
}

// The other program copies while the clearing waits, however long the machine takes to start it.
TEST_F(ClipboardClearTest, TextCopiedElsewhereMeanwhileStays) {
  constexpr std::chrono::seconds kLongDelay(8);
  set_clear_delay(kLongDelay.count());
  const auto start = Clock::now();
  EXPECT_EQ(copy("texte copié"), kLongDelay.count());
  const std::string other_file = desktop_.home() + "/other.txt";
  std::ofstream(other_file) << "copié ailleurs";
  // In the foreground, holding the clipboard until it is taken or the test ends.
  ChildProcess other(
      ChildOptions{.argv = {"xclip", "-quiet", "-selection", "clipboard", "-i", other_file},
                   .output_file = desktop_.home() + "/other.log"});
  ASSERT_TRUE(eventually([&] { return clipboard() == "copié ailleurs"; }, kToolTimeout));
  ASSERT_LT(Clock::now() - start, kLongDelay) << "the other copy came after the clearing was due";
  ASSERT_TRUE(clearings_done());
  EXPECT_EQ(clipboard(), "copié ailleurs");
  EXPECT_TRUE(other.running()) << "the other program lost the clipboard";
}

TEST_F(ClipboardClearTest, SameTextTwiceIsClearedByTheFirst) {
  EXPECT_EQ(copy("même texte"), 2);
  // The second copy's clearing comes well after the first's, however late the first wakes.
  set_clear_delay(8);
  EXPECT_EQ(copy("même texte"), 8);
  // The first clearing finds its text and clears it.
  ASSERT_TRUE(clearings_done(1));
  EXPECT_EQ(clipboard(), "");
  // The second finds the clipboard empty and does nothing: not even an empty text put again.
  const std::string cleared_at = clipboard("TIMESTAMP");
  ASSERT_TRUE(clearings_done());
  EXPECT_EQ(clipboard(), "");
  EXPECT_EQ(clipboard("TIMESTAMP"), cleared_at);
}

}  // namespace
}  // namespace tavel::testing
