/*
 * Builds the header by first gathering the global and then the document's script hashes into one
 * string, each hash led by a space. The policy is then walked directive by directive on "; ", and
 * that string is appended after each script-src directive.
 */
#include "shell/content_security_policy.h"

#include <cassert>

namespace tavel::shell {
namespace {

constexpr std::string_view kSeparator = "; ";
constexpr std::string_view kScriptSrc = "script-src";

bool is_script_src(std::string_view directive) {
  // Takes "script-src" alone or followed by a space, so a directive such as "script-src-elem
  // 'self'" is left as it is.
  return directive.substr(0, kScriptSrc.size()) == kScriptSrc &&
         (directive.size() == kScriptSrc.size() || directive[kScriptSrc.size()] == ' ');
}

}  // namespace

std::string content_security_policy_header(std::string_view csp, const AssetTable& assets,
                                           std::string_view path) {
  std::string hashes;
  // The leading space lets the hashes follow the directive's sources directly, turning "script-src
  // 'self'" into "script-src 'self' h1 h2".
  for (const auto& hash : assets.global_script_hashes) hashes.append(" ").append(hash);
  if (const auto page = assets.page_script_hashes.find(path);
      page != assets.page_script_hashes.end()) {
    for (const auto& hash : page->second) hashes.append(" ").append(hash);
  }

  std::string header;
  bool found = false;
  while (!csp.empty()) {
    const auto end = csp.find(kSeparator);
    const auto directive = csp.substr(0, end);
    if (!header.empty()) header.append(kSeparator);
    header.append(directive);
    if (is_script_src(directive)) {
      header.append(hashes);
      found = true;
    }
    // A policy ending in "; " leaves an empty rest, which ends the loop, so no empty directive is
    // written.
    csp = end == std::string_view::npos ? std::string_view() : csp.substr(end + kSeparator.size());
  }
  // The assertion only holds in builds with assertions; the cast keeps `found` from being reported
  // as unused when NDEBUG removes the assertion.
  assert(found && "the policy has a script-src directive");
  (void)found;
  return header;
}

}  // namespace tavel::shell
