#include "startup/build_app_manifest.h"

#include <string_view>
#include <utility>

#include "shell/fault.h"

namespace tavel::embedded {
extern const std::string_view command_grants;
extern const std::string_view window_icon;
}  // namespace tavel::embedded

namespace tavel {
namespace {

constexpr std::string_view kIdentifier = TAVEL_IDENTIFIER;  // set by the build
constexpr std::string_view kMainWindow = "main";
// connect-src names the ipc: scheme and this origin (under the reserved top-level domain
// localhost), the two ways a page may reach a command bridge over web requests. This shell's
// bridge uses neither: the page's calls go to a script-message handler (shell/command_bridge.h),
// which the policy does not govern, and nothing answers at either.
constexpr std::string_view kIpcOrigin = "http://ipc.localhost";

std::string content_security_policy() {
  const std::string directives[] = {
      "default-src 'self'",
      "script-src 'self'",
      "style-src 'self' 'unsafe-inline'",
      "img-src 'self' data:",
      "font-src 'self'",
      "connect-src 'self' ipc: " + std::string(kIpcOrigin),
      "object-src 'none'",
      "frame-src 'none'",
      "base-uri 'self'",
      "form-action 'none'",
  };
  std::string csp;
  for (const auto& directive : directives) {
    if (!csp.empty()) csp += "; ";
    csp += directive;
  }
  return csp;
}

// One "service command" pair per line; "#" lines are comments.
std::vector<shell::CommandGrant> command_grants() {
  std::vector<shell::CommandGrant> grants;
  std::string_view rest = embedded::command_grants;
  while (!rest.empty()) {
    const auto end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(rest.size(), end + 1));
    if (line.empty() || line.front() == '#') continue;
    const auto space = line.find(' ');
    if (space == std::string_view::npos) shell::fatal("malformed command grant");
    grants.push_back({std::string(line.substr(0, space)), std::string(line.substr(space + 1)),
                      std::string(kMainWindow)});
  }
  return grants;
}

}  // namespace

shell::AppManifest build_app_manifest(shell::AssetTable assets) {
  shell::AppManifest manifest;
  manifest.product_name = "Tessavel";
  manifest.version = {1, 0, 0, "", ""};
  manifest.identifier = kIdentifier;
  manifest.description = "Application de bureau Tessavel.";
  manifest.package_name = "tessavel-app";
  manifest.authors = "L'équipe Tessavel";
  manifest.windows.push_back({
      .label = std::string(kMainWindow),
      .url = "index.html",
      .title = "Tessavel",
      .width = 1180,
      .height = 780,
      .min_width = 560,
      .min_height = 480,
      .center = true,
  });
  manifest.csp = content_security_policy();
  manifest.assets = std::move(assets);
  manifest.window_icon = embedded::window_icon;
  manifest.command_grants = command_grants();
  return manifest;
}

}  // namespace tavel
