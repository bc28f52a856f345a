#include "tavel/loopback.h"

#include "tavel/ip_address.h"

namespace tavel {
namespace {

std::string_view host_of(std::string_view authority) {
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    return authority.substr(1,
                            close == std::string_view::npos ? std::string_view::npos : close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "127.0.0.1" || host == "::1") return true;
  if (const auto v4 = parse_ipv4(host)) return (*v4)[0] == 127;
  if (const auto v6 = parse_ipv6(host)) return *v6 == Ipv6Groups{0, 0, 0, 0, 0, 0, 0, 1};
  return false;
}

}  // namespace

Result<Unit, CoreError> check_loopback_url(std::string_view url) {
  std::string_view rest;
  if (url.starts_with("http://")) {
    rest = url.substr(7);
  } else if (url.starts_with("https://")) {
    rest = url.substr(8);
  } else {
    return fail(CoreError::non_loopback_url(std::string(url)));
  }
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos || !is_loopback_host(host_of(authority))) {
    return fail(CoreError::non_loopback_url(std::string(url)));
  }
  return Unit{};
}

}  // namespace tavel
