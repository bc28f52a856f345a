/*
 * Decides whether a URL points at this machine: http or https, no user part, and a host that is
 * the name localhost or a literal loopback address.
 */
#include "tavel/loopback.h"

#include "tavel/ip_address.h"
#include "url_parts.h"

namespace tavel {

bool is_loopback_address(std::string_view host) {
  if (const auto v4 = parse_ipv4(host)) return (*v4)[0] == 127;
  if (const auto v6 = parse_ipv6(host)) return *v6 == Ipv6Groups{0, 0, 0, 0, 0, 0, 0, 1};
  return false;
}

Result<Unit, CoreError> check_loopback_url(std::string_view url) {
  const auto parts = split_url(url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https") ||
      parts->authority.find('@') != std::string_view::npos ||
      (parts->host != "localhost" && !is_loopback_address(parts->host))) {
    return fail(CoreError::non_loopback_url(std::string(url)));
  }
  return Unit{};
}

}  // namespace tavel
