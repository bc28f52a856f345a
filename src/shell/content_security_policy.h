// The Content-Security-Policy header sent with each HTML document of the page.
#pragma once

#include <string>
#include <string_view>

#include "shell/app_manifest.h"

namespace tavel::shell {

// `csp` with the table's global script hashes, then the hashes of the document at `path`,
// appended in order to its script-src directive; the other directives are left as they are.
// Precondition: `csp` has a script-src directive.
std::string content_security_policy_header(std::string_view csp, const AssetTable& assets,
                                           std::string_view path);

}  // namespace tavel::shell
