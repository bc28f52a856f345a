// The copy command and its clearing on a Wayland desktop, for real: each test runs the application
// (TAVEL_APP, set by the build) under weston on a desktop of its own, with GTK on Wayland, calls
// copy_output from the page with a clearing delay of 2 seconds, and reads the clipboard from
// outside with wl-paste, as another program would.
//
// Two facts of weston 10 shape the tests. A program reads the clipboard only from a window of its
// own that takes the keyboard focus, so every read moves the focus away from the application.
// And weston keeps its own copy of the last text set as the clipboard, which it puts back when
// the program that offered it ends: what the clipboard holds once the application has ended is
// what the compositor last took from it, whatever the application believed.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "support/desktop_session.h"
#include "support/webdriver.h"

namespace tavel::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

constexpr std::chrono::seconds kDelay(2);
constexpr auto kToolTimeout = 10s;
constexpr auto kChangeTimeout = 10s;
const std::string kNoInputSinceTheLastCopy =
    "copie impossible : le compositeur Wayland n'accepte une nouvelle copie qu'après une touche "
    "ou un clic dans la fenêtre";

// Whether a clearing is still to come in process `pid`: each waits in a thread of its own, named
// "tavel-clear" by the copy command.
bool clearing_to_come(pid_t pid) { return threads_named(pid, "tavel-clear") > 0; }

class WaylandClipboardTest : public ::testing::Test {
 public:
  explicit WaylandClipboardTest(Desktop desktop = Desktop::kWayland) : desktop_(desktop) {}

  void SetUp() override {
    page_ = std::make_unique<WebDriverSession>(TAVEL_APP, std::vector<std::string>{});
    EXPECT_EQ(page_->execute_async(R"(
      const current = await invoke('get_settings');
      const config = {...current.config, clipboard_clear_seconds: )" +
                                   std::to_string(kDelay.count()) + R"(};
      return await invoke('save_settings', {config});)"),
              nullptr);
  }

  // Copies `text` through the command: {ok: the delay} or {error: the text shown}.
  json copy(const std::string& text) {
    return page_->execute_async(
        "try { return {ok: await invoke('copy_output', {text: " + json(text).dump() +
        "})}; } catch (e) { return {error: e.message}; }");
  }

  // What another program pasting now gets.
  std::string clipboard() {
    return run_tool({"wl-paste", "--no-newline"}, desktop_.home() + "/paste.out", kToolTimeout)
        .value_or("(wl-paste did not finish)");
  }

  // Input into weston, as the user's keyboard and mouse would give it.
  void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    EXPECT_TRUE(run_tool(std::move(args), desktop_.home() + "/xdotool.out", kToolTimeout,
                         {{"DISPLAY", desktop_.x_display()}})
                    .has_value());
  }

  // Counts the page's `event`s on `target` (a script expression) from now on.
  void count_page_events(const std::string& target, const std::string& event) {
    page_->execute("window.seen = window.seen || {}; window.seen['" + event + "'] = 0; " + target +
                   ".addEventListener('" + event + "', () => ++window.seen['" + event +
                   "']); return null;");
  }
  bool page_saw(const std::string& event) {
    return eventually(
        [&] { return page_->execute("return window.seen['" + event + "'];").get<int>() > 0; },
        kChangeTimeout);
  }

  // Brings the pointer over the window from outside weston's own window: weston sees the pointer
  // only from its first entry on.
  void move_pointer_over_the_window() {
    count_page_events("document", "mouseover");
    xdotool({"mousemove", std::to_string(DesktopSession::kScreenWidth - 10),
             std::to_string(DesktopSession::kScreenHeight - 10)});
    xdotool({"mousemove", "700", "450"});
    ASSERT_TRUE(page_saw("mouseover"));
  }

  // Waits until every clearing the copies made so far scheduled has run, however late the
  // loaded machine wakes its thread.
  void wait_for_the_clearings() {
    const pid_t application = page_->application_pid();
    ASSERT_TRUE(
        eventually([&] { return !clearing_to_come(application); }, kDelay + kChangeTimeout));
  }

  // Ends the application, then answers what the clipboard holds without it.
  std::string clipboard_once_the_application_has_ended() {
    const pid_t application = page_->application_pid();
    page_.reset();
    EXPECT_TRUE(eventually([&] { return process_gone(application); }, kChangeTimeout));
    return clipboard();
  }

  DesktopSession desktop_;
  std::unique_ptr<WebDriverSession> page_;
  std::unique_ptr<ChildProcess> other_window_;
};

// One act of the user that reaches the window: how to perform it, and the page event that shows
// it has arrived.
struct Act {
  const char* name;
  const char* target;
  const char* event;
  std::function<void(WaylandClipboardTest&)> perform;
};

void PrintTo(const Act& act, std::ostream* out) { *out << act.name; }

class WaylandClipboardActTest : public WaylandClipboardTest,
                                public ::testing::WithParamInterface<Act> {};

// The bug: a clearing due while the window had received no input since the copy was ignored by
// the compositor, silently, and the text outlived even the application. Any act of the user that
// reaches the window now lets it take. The clipboard is read only once the act has reached the
// page and the application has ended, so nothing else was there to help.
TEST_P(WaylandClipboardActTest, ClearDueWhileIdleTakesAtTheUsersNextAct) {
  move_pointer_over_the_window();  // so that it can leave the window afterwards
  EXPECT_EQ(copy("mot de passe : hunter2"), json({{"ok", kDelay.count()}}));
  wait_for_the_clearings();  // idle until the clearing has been tried
  count_page_events(GetParam().target, GetParam().event);
  GetParam().perform(*this);
  ASSERT_TRUE(page_saw(GetParam().event));
  EXPECT_EQ(clipboard_once_the_application_has_ended(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Acts, WaylandClipboardActTest,
    ::testing::Values(Act{"AKey", "document", "keydown",
                          [](auto& test) {
                            test.xdotool({"key", "shift"});
                          }},
                      // WebKit tells the page that the pointer went with one last move.
                      Act{"ThePointerLeaving", "document", "mousemove",
                          [](auto& test) {
                            test.xdotool({"mousemove", "5", "5"});
                          }},
                      Act{"AnotherWindowTakingTheFocus", "window", "blur",
                          [](auto& test) {
                            test.other_window_ = std::make_unique<ChildProcess>(
                                ChildOptions{.argv = {"weston-simple-shm"},
                                             .output_file = test.desktop_.home() + "/other.log"});
                          }}),
    [](const auto& info) { return std::string(info.param.name); });

// A program that pastes once the delay is over gets nothing, though taking its window's focus
// is what lets the clearing take; and the compositor kept nothing either.
TEST_F(WaylandClipboardTest, FirstPasteAfterTheDelayGetsNothing) {
  EXPECT_EQ(copy("mot de passe : hunter2"), json({{"ok", kDelay.count()}}));
  wait_for_the_clearings();
  EXPECT_EQ(clipboard(), "");
  EXPECT_EQ(clipboard_once_the_application_has_ended(), "");
}

TEST_F(WaylandClipboardTest, TextCopiedElsewhereMeanwhileStays) {
  const auto start = Clock::now();
  EXPECT_EQ(copy("texte copié"), json({{"ok", kDelay.count()}}));
  // In the foreground, holding the clipboard until it is taken or the test ends. The text is an
  // argument: read from a file, wl-copy would keep a copy of it under /tmp, which a signal leaves.
  ChildProcess other(ChildOptions{.argv = {"wl-copy", "--foreground", "copié ailleurs"},
                                  .output_file = desktop_.home() + "/other.log"});
  ASSERT_TRUE(eventually([&] { return clipboard() == "copié ailleurs"; }, kToolTimeout));
  ASSERT_LT(Clock::now() - start, kDelay) << "the other copy came after the clearing was due";
  wait_for_the_clearings();
  // The user comes back to the window: a clearing wrongly left pending would take now.
  move_pointer_over_the_window();
  count_page_events("document", "mousedown");
  xdotool({"click", "1"});
  ASSERT_TRUE(page_saw("mousedown"));
  EXPECT_EQ(clipboard(), "copié ailleurs");
  EXPECT_TRUE(other.running()) << "the other program lost the clipboard";
  EXPECT_EQ(clipboard_once_the_application_has_ended(), "copié ailleurs");
}

TEST_F(WaylandClipboardTest, MinimisedWindowIsClearedWhenTheDelayEnds) {
  const auto start = Clock::now();
  EXPECT_EQ(copy("sortie anonymisée"), json({{"ok", kDelay.count()}}));
  page_->minimize();
  ASSERT_TRUE(
      eventually([&] { return page_->execute("return document.visibilityState;") == "hidden"; },
                 kChangeTimeout));
  // With the window minimised, reading moves no focus away from it.
  EXPECT_EQ(clipboard(), "sortie anonymisée");
  ASSERT_TRUE(
      eventually([&] { return clipboard() != "sortie anonymisée"; }, kDelay + kChangeTimeout));
  EXPECT_GE(Clock::now() - start, kDelay) << "cleared early";
  EXPECT_EQ(clipboard(), "");
  EXPECT_EQ(clipboard_once_the_application_has_ended(), "");
}

// The bug: with no input in between, the second copy carried the first one's serial; the
// compositor ignored it without a word and kept the first text, while the application believed
// the second taken and cleared only that one, so the first outlived its delay. A copy the
// compositor would ignore is now refused, and the text it holds is the one cleared. Nothing is
// read before the delay has passed: a paste would move the focus, hence give a new serial.
TEST_F(WaylandClipboardTest, SecondCopyWithoutInputIsRefusedAndTheFirstIsCleared) {
  EXPECT_EQ(copy("ALPHA1"), json({{"ok", kDelay.count()}}));
  EXPECT_TRUE(clearing_to_come(page_->application_pid()));
  EXPECT_EQ(copy("BRAVO2"), json({{"error", kNoInputSinceTheLastCopy}}));
  wait_for_the_clearings();
  EXPECT_EQ(clipboard(), "");
  EXPECT_EQ(clipboard_once_the_application_has_ended(), "");
}

// The clipboard already holds the text from the application: copying it again changes nothing,
// and the first clearing takes it off.
TEST_F(WaylandClipboardTest, SameTextTwiceWithoutInputIsOnTheClipboardUntilTheDelay) {
  EXPECT_EQ(copy("même texte"), json({{"ok", kDelay.count()}}));
  EXPECT_EQ(copy("même texte"), json({{"ok", kDelay.count()}}));
  wait_for_the_clearings();
  EXPECT_EQ(clipboard(), "");
  EXPECT_EQ(clipboard_once_the_application_has_ended(), "");
}

// The bug: a copy made while a clearing waited for input to take answered success, though the
// compositor had ignored it: the copied text never reached the clipboard, and every paste got an
// empty text.
TEST_F(WaylandClipboardTest, CopyWhileAClearingWaitsForInputIsRefused) {
  EXPECT_EQ(copy("ALPHA1"), json({{"ok", kDelay.count()}}));
  wait_for_the_clearings();  // due, and waiting for the user's next input to take
  EXPECT_EQ(copy("BRAVO2"), json({{"error", kNoInputSinceTheLastCopy}}));
  EXPECT_EQ(clipboard(), "");
  EXPECT_EQ(clipboard_once_the_application_has_ended(), "");
}

// A key between two copies gives the second a newer serial: it takes, and it is cleared in turn.
TEST_F(WaylandClipboardTest, CopiesWithAKeyBetweenBothTake) {
  EXPECT_EQ(copy("ALPHA1"), json({{"ok", kDelay.count()}}));
  count_page_events("document", "keydown");
  xdotool({"key", "shift"});
  ASSERT_TRUE(page_saw("keydown"));
  EXPECT_EQ(copy("BRAVO2"), json({{"ok", kDelay.count()}}));
  EXPECT_EQ(clipboard(), "BRAVO2");
  wait_for_the_clearings();
  EXPECT_EQ(clipboard(), "");
  EXPECT_EQ(clipboard_once_the_application_has_ended(), "");
}

// A window without the keyboard focus cannot have its copy cleared reliably (some compositors
// refuse it anything), so it copies nothing and says so.
TEST_F(WaylandClipboardTest, CopyWithoutTheKeyboardFocusAnswersAnError) {
  EXPECT_EQ(copy("première"), json({{"ok", kDelay.count()}}));
  count_page_events("window", "blur");
  EXPECT_EQ(clipboard(), "première");  // wl-paste's window keeps the focus once it has gone
  ASSERT_TRUE(page_saw("blur"));
  EXPECT_EQ(
      copy("seconde"),
      json({{"error", "copie impossible : la fenêtre de Tessavel n'a pas le focus du clavier"}}));
}

class WaylandWithoutSeatTest : public WaylandClipboardTest {
 protected:
  WaylandWithoutSeatTest() : WaylandClipboardTest(Desktop::kWaylandWithoutSeat) {}
};

// The bug: on a display without a seat, GTK's clipboard ended the process.
TEST_F(WaylandWithoutSeatTest, CopyAnswersAnErrorAndTheApplicationGoesOn) {
  const pid_t application = page_->application_pid();
  EXPECT_EQ(copy("texte"),
            json({{"error",
                   "copie impossible : l'affichage Wayland n'a ni clavier ni pointeur (aucun "
                   "siège)"}}));
  EXPECT_EQ(page_->execute_async("return (await invoke('app_info')).app_version;"), "1.0.0");
  EXPECT_FALSE(process_gone(application));
}

}  // namespace
}  // namespace tavel::testing
