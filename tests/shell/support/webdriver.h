// A minimal W3C WebDriver client for WebKitWebDriver: it starts the driver on a free loopback
// port, opens one session that launches the application under test, and runs scripts in its
// page.
#pragma once

#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tavel::testing {

class WebDriverSession {
 public:
  // Launches `binary` with `args` (plus --automation) through a new WebKitWebDriver.
  WebDriverSession(const std::string& binary, const std::vector<std::string>& args);
  ~WebDriverSession();  // ends the session (the application closes) and stops the driver
  WebDriverSession(const WebDriverSession&) = delete;
  WebDriverSession& operator=(const WebDriverSession&) = delete;

  // Runs `body` as a function in the page and answers its return value.
  nlohmann::json execute(const std::string& body, nlohmann::json args = nlohmann::json::array());
  // Runs `body` with the promise it returns awaited (the body may use await).
  nlohmann::json execute_async(const std::string& body);

  std::string url();

  // Clicks the element that `css` selects, as the user would (a user gesture for the page).
  void click(const std::string& css);
  // Clicks the page at (`x`, `y`), CSS pixels from the viewport's top left corner.
  void click_at(int x, int y);
  // Empties the form field that `css` selects, then types `text` into it key by key.
  void type(const std::string& css, const std::string& text);
  // Writes a PNG image of the viewport to `path`.
  void save_screenshot(const std::string& path);
  // Asks for the window to be minimised, as the user would from the desktop.
  void minimize();
  // The application's process (the driver's child), to see it end once the session is over.
  pid_t application_pid() const;

 private:
  std::string element(const std::string& css);
  nlohmann::json call(const std::string& method, const std::string& path,
                      const nlohmann::json& body = nullptr);

  std::unique_ptr<ChildProcess> driver_;
  std::unique_ptr<httplib::Client> client_;
  std::string session_;
};

}  // namespace tavel::testing
