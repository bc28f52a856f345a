/*
 * Drives the application under test through WebKitWebDriver's W3C HTTP interface. The constructor
 * starts the driver on a loopback port from free_port and polls /status until it answers. It then
 * POSTs a new session whose capabilities give the binary and its arguments, and the returned
 * session id forms every later path. Every request except the destructor's DELETE goes through
 * call, which sends GET or POST with a JSON body, throws on no answer or on a status other than
 * 200, and answers the reply's value field. The driver's ChildProcess is released after the
 * destructor body, so the session ends before the driver is stopped.
 */
#include "support/webdriver.h"

#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavel::testing {
namespace {

using nlohmann::json;

constexpr auto kDriverStart = std::chrono::seconds(15);

int free_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace

WebDriverSession::WebDriverSession(const std::string& binary,
                                   const std::vector<std::string>& args) {
  const int port = free_port();
  driver_ = std::make_unique<ChildProcess>(ChildOptions{
      .argv = {"WebKitWebDriver", "--host=127.0.0.1", "--port=" + std::to_string(port)},
      .output_file = "/dev/null"});
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
  client_->set_read_timeout(std::chrono::seconds(60));
  // A Result converts to true once any HTTP reply comes back, whatever its status.
  if (!eventually([&] { return static_cast<bool>(client_->Get("/status")); }, kDriverStart)) {
    throw std::runtime_error("WebKitWebDriver did not start");
  }

  json launch_args = json::array({"--automation"});
  for (const auto& arg : args) launch_args.push_back(arg);
  const json capabilities = {
      {"capabilities",
       {{"alwaysMatch",
         {{"webkitgtk:browserOptions", {{"binary", binary}, {"args", launch_args}}}}}}}};
  session_ = call("POST", "/session", capabilities).at("sessionId").get<std::string>();
}

WebDriverSession::~WebDriverSession() {
  if (!session_.empty()) client_->Delete("/session/" + session_);
}

json WebDriverSession::call(const std::string& method, const std::string& path, const json& body) {
  httplib::Result result =
      method == "GET" ? client_->Get(path) : client_->Post(path, body.dump(), "application/json");
  if (!result) throw std::runtime_error("WebDriver " + path + ": no answer");
  // Parsed before the status check, because error replies also carry JSON; a body that is not JSON
  // throws from parse.
  const json answer = json::parse(result->body);
  if (result->status != 200) throw std::runtime_error("WebDriver " + path + ": " + result->body);
  return answer.at("value");
}

json WebDriverSession::execute(const std::string& body, json args) {
  return call("POST", "/session/" + session_ + "/execute/sync",
              {{"script", body}, {"args", std::move(args)}});
}

json WebDriverSession::execute_async(const std::string& body) {
  // WebDriver passes a callback as the last argument, and the async wrapper hands it the body's
  // result. A rejection comes back as {thrown: ...} in place of an error. For example, the body
  // "return 1 + 1;" answers 2.
  const std::string script =
      "const done = arguments[arguments.length - 1];"
      "(async () => {" +
      body + "})().then(done, (e) => done({thrown: String(e)}));";
  return call("POST", "/session/" + session_ + "/execute/async",
              {{"script", script}, {"args", json::array()}});
}

std::string WebDriverSession::element(const std::string& css) {
  const json found = call("POST", "/session/" + session_ + "/element",
                          {{"using", "css selector"}, {"value", css}});
  // The value is an object with one member, the element's identifier under a fixed reference key;
  // the value of that first member is the id.
  return found.begin().value().get<std::string>();
}

void WebDriverSession::click(const std::string& css) {
  call("POST", "/session/" + session_ + "/element/" + element(css) + "/click", json::object());
}

void WebDriverSession::click_at(int x, int y) {
  // One pointer input source: move to (x, y) from the viewport's origin, then press and release
  // button 0, the primary button.
  const json pointer = {{"type", "pointer"},
                        {"id", "mouse"},
                        {"parameters", {{"pointerType", "mouse"}}},
                        {"actions",
                         {{{"type", "pointerMove"}, {"x", x}, {"y", y}, {"origin", "viewport"}},
                          {{"type", "pointerDown"}, {"button", 0}},
                          {{"type", "pointerUp"}, {"button", 0}}}}};
  call("POST", "/session/" + session_ + "/actions", {{"actions", {pointer}}});
}

void WebDriverSession::type(const std::string& css, const std::string& text) {
  const std::string path = "/session/" + session_ + "/element/" + element(css);
  call("POST", path + "/clear", json::object());
  call("POST", path + "/value", {{"text", text}});
}

void WebDriverSession::save_screenshot(const std::string& path) {
  const auto encoded = call("GET", "/session/" + session_ + "/screenshot").get<std::string>();
  gsize size = 0;
  // The screenshot comes as base64 PNG text; the decoded bytes are written out unchanged and then
  // freed with g_free.
  guchar* png = g_base64_decode(encoded.c_str(), &size);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png), static_cast<std::streamsize>(size));
  g_free(png);
}

void WebDriverSession::minimize() {
  call("POST", "/session/" + session_ + "/window/minimize", json::object());
}

pid_t WebDriverSession::application_pid() const {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    // Only numeric /proc entries are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream fields(proc_stat_fields(static_cast<pid_t>(std::stol(name))));
    char state = 0;
    pid_t parent = 0;
    // After the name, stat holds the state letter and then the parent's PID. For a process that
    // has gone, the fields are empty, parent stays 0 and the entry is skipped.
    fields >> state >> parent;
    if (parent == driver_->pid()) return static_cast<pid_t>(std::stol(name));
  }
  throw std::runtime_error("the application's process was not found");
}

std::string WebDriverSession::url() {
  return call("GET", "/session/" + session_ + "/url").get<std::string>();
}

}  // namespace tavel::testing
