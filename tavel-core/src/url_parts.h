// The one textual split of a model-server URL, shared by the loopback policy, the pinning of
// localhost and the HTTP client, so all three agree on what the host of a URL is.
#pragma once

#include <optional>
#include <string_view>

namespace tavel {

// Views into the URL "{scheme}://{authority}{tail}".
struct UrlParts {
  std::string_view scheme;     // before the first "://"
  std::string_view authority;  // after "://", up to the first '/', '?' or '#'
  std::string_view tail;       // the rest, from that character on (possibly empty)
  // Inside the brackets when the authority begins with '[' (up to the first ']', or to the end of
  // the authority when there is none); otherwise the authority before its first ':'.
  std::string_view host;
};

// Nothing when the URL holds no "://".
std::optional<UrlParts> split_url(std::string_view url);

}  // namespace tavel
