/*
 * Lets a WebDriver session drive the one window. automation_requested scans the process's own
 * command line for the flag. allow_automation enables automation on the context; when a session
 * starts, it gets the product name and version and its view requests are answered with the
 * existing view.
 */
#include "shell/automation.h"

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace tavel::shell {
namespace {

struct Target {
  WebKitWebView* view;
  const AppManifest* manifest;
};

// Every "create-web-view" request gets the same existing view, so no second window is made.
WebKitWebView* create_web_view(WebKitAutomationSession*, gpointer target) {
  return static_cast<Target*>(target)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto* target = static_cast<Target*>(data);
  const SemanticVersion& version = target->manifest->version;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, target->manifest->product_name.c_str());
  // Only major, minor and patch are passed; pre-release and build metadata are left out.
  webkit_application_info_set_version(info, static_cast<guint64>(version.major),
                                      static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_web_view), data);
}

}  // namespace

bool automation_requested() {
  // The process entry takes no arguments, so the shell reads its own command line.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string line{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string_view rest(line);
  // The command line holds NUL-separated arguments; the first is skipped.
  rest.remove_prefix(std::min(rest.size(), rest.find('\0') + 1));  // the program's own name
  while (!rest.empty()) {
    const auto end = std::min(rest.find('\0'), rest.size());
    // Each argument is compared whole, so "--automation=1" does not count.
    if (rest.substr(0, end) == "--automation") return true;
    rest.remove_prefix(std::min(rest.size(), end + 1));
  }
  return false;
}

void allow_automation(WebKitWebContext* context, WebKitWebView* view, const AppManifest& manifest) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  auto* target = new Target{view, &manifest};  // lives as long as the process
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), target);
}

}  // namespace tavel::shell
