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
// How late a clearing may come: its thread wakes, then reads and writes through the main loop.
constexpr auto kLate = 1500ms;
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

  DesktopSession desktop_;
  std::unique_ptr<WebDriverSession> page_;
};

TEST_F(ClipboardClearTest, NoDelayKeepsTheText) {
  set_clear_delay(0);
  EXPECT_EQ(copy("sortie ✓"), 0);
  EXPECT_EQ(change_from("sortie ✓", Clock::now() + kDelay + kLate), std::nullopt);
}

TEST_F(ClipboardClearTest, ClearsAfterTheDelay) {
  // Windows line ends, a lone carriage return and a zero byte must read back unchanged, or the
  // clearing would never recognise its text.
  const std::string text = "mot de passe : hunter2 ✓\r\nsuite\rfin\0."s;
  const auto start = Clock::now();
  EXPECT_EQ(copy(text), 2);
  EXPECT_EQ(clipboard(), text);
  const auto change = change_from(text, Clock::now() + kDelay + kLate);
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
  const auto change = change_from("texte B", Clock::now() + kDelay + kLate);
  ASSERT_TRUE(change.has_value()) << "B not cleared";
  EXPECT_EQ(change->text, "");
  EXPECT_GE(change->seen - start_b, kDelay) << "A's clearing took B";
}

TEST_F(ClipboardClearTest, TextCopiedElsewhereMeanwhileStays) {
  const auto start = Clock::now();
  EXPECT_EQ(copy("texte copié"), 2);
  const std::string other_file = desktop_.home() + "/other.txt";
  std::ofstream(other_file) << "copié ailleurs";
  // In the foreground, holding the clipboard until it is taken or the test ends.
  ChildProcess other(
      ChildOptions{.argv = {"xclip", "-quiet", "-selection", "clipboard", "-i", other_file},
                   .output_file = desktop_.home() + "/other.log"});
  ASSERT_TRUE(eventually([&] { return clipboard() == "copié ailleurs"; }, kToolTimeout));
  ASSERT_LT(Clock::now() - start, kDelay) << "the other copy came after the clearing was due";
  EXPECT_EQ(change_from("copié ailleurs", Clock::now() + kDelay + kLate), std::nullopt);
  EXPECT_TRUE(other.running()) << "the other program lost the clipboard";
}

TEST_F(ClipboardClearTest, SameTextTwiceIsClearedByTheFirst) {
  EXPECT_EQ(copy("même texte"), 2);
  const auto first_done = Clock::now();
  std::this_thread::sleep_until(first_done + 1s);
  const auto start_second = Clock::now();
  EXPECT_EQ(copy("même texte"), 2);
  // The first clearing finds its text and clears it before the second one is due.
  const auto change = change_from("même texte", start_second + kDelay);
  ASSERT_TRUE(change.has_value()) << "not cleared by the first";
  EXPECT_EQ(change->text, "");
  EXPECT_LT(change->seen, start_second + kDelay);
  // The second finds the clipboard empty and does nothing: not even an empty text put again.
  const std::string cleared_at = clipboard("TIMESTAMP");
  EXPECT_EQ(change_from("", start_second + kDelay + kLate), std::nullopt);
  EXPECT_EQ(clipboard("TIMESTAMP"), cleared_at);
}

}  // namespace
}  // namespace tavel::testing
