// The real application on a desktop of its own, driven as the user drives it: each test gets
// its own session bus, X server and window manager, an empty configuration directory
// (XDG_CONFIG_HOME under the desktop's temporary home) and the application started by
// WebKitWebDriver. Keys go through the X server (xdotool), the clipboard is read and written from
// outside (xclip), and clicks and typing go through the driver, so the page sees user gestures.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/desktop_session.h"
#include "support/webdriver.h"

namespace tavel::testing {

class PageE2eTest : public ::testing::Test {
 protected:
  // Starts the application and waits until the page has filled its footer.
  void open_page();

  WebDriverSession& page() { return *page_; }
  // Runs `body` as a function in the page and answers its return value; `run_async` awaits the
  // promise it returns (the body may use await).
  nlohmann::json run(const std::string& body);
  nlohmann::json run_async(const std::string& body);
  // The text of the element that `css` selects, or null when there is none.
  nlohmann::json text(const std::string& css);
  // The text of the element with this id.
  std::string text_of(const std::string& id);
  static constexpr std::chrono::milliseconds kChangeTimeout = std::chrono::seconds(10);

  // The value of `expression` in the page once it is true (truthy) or the time is up.
  nlohmann::json wait_for(const std::string& expression,
                          std::chrono::milliseconds timeout = kChangeTimeout);
  // Waits for a toast reading `expected` shown since the last toast this found; fails the test
  // with the toasts seen otherwise.
  void expect_toast(const std::string& expected);

  // Expects the page to show what `expected` names, a subset of: `title` (the document's),
  // `tab` (the selected tab's text), `run` (the run button's label), `shortcut`, `placeholder`,
  // `input_meta`, `status`, `output_meta`, `copy_enabled`, `empty_title` (null when a result is
  // shown), `legend_shown`, `alerts_shown`, `session`, `backend`, `version`, `report`.
  void expect_screen(const nlohmann::json& expected);

  // Pastes `text` over the input's content with the keyboard, from the desktop clipboard.
  void paste_into_input(const std::string& text);
  // Does `action`, then waits until the output panel has been rebuilt and the run has ended;
  // answers the status label.
  std::string after_new_output(const std::function<void()>& action);
  std::string output() { return text_of("output"); }
  // The highlights: text and family of each, in reading order.
  nlohmann::json marks();
  // The CSS selector of the highlight that shows `substitute`.
  std::string mark_showing(const std::string& substitute);
  // Clicks the highlight showing `substitute`; answers its tooltip's rows once it is open.
  nlohmann::json open_tooltip(const std::string& substitute);
  // The open tooltip's rows, by their data-row name.
  nlohmann::json tooltip_rows();

  // Presses keys on the focused window: xdotool names such as "ctrl+shift+c".
  void press(const std::string& keys);
  // Clicks the middle of the visible part of the element that `css` selects with the pointer,
  // through the X server, as the user's mouse does.
  void click_with_pointer(const std::string& css);
  // Gives the application's window this inner size, through the window manager, and waits until
  // the page has it.
  void resize_window(int width, int height);
  // The desktop clipboard's text, as another program sees it.
  std::string clipboard();
  // Puts `text` on the desktop clipboard as UTF-8 plain text, from another program.
  void put_on_clipboard(const std::string& text);

  // settings.toml in the application's directory under XDG_CONFIG_HOME.
  std::filesystem::path settings_file() const;
  // Writes settings.toml before the application starts.
  void write_settings(const std::string& toml) const;
  std::string read_settings() const;

  // Saves a PNG of the window under the build tree's test artifacts, once the page has finished
  // its animations and painted twice more (a screenshot taken earlier may show an old frame).
  std::filesystem::path save_screenshot(const std::string& name);

  const DesktopSession& desktop() const { return desktop_; }

 private:
  std::string tool(std::vector<std::string> argv);

  DesktopSession desktop_;
  std::unique_ptr<WebDriverSession> page_;
  std::size_t toasts_checked_ = 0;
};

}  // namespace tavel::testing
