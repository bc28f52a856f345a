// Reading the URL of one HTTP request, and resolving the Location of a redirect against it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavel {

// Where one request goes.
struct RequestTarget {
  bool https = false;
  std::string host;  // a literal address; an IPv6 address without its brackets
  std::uint16_t port = 0;
  std::string target;  // path and query for the request line, at least "/"; no fragment
};

// Nothing unless the URL is "http://" or "https://", has no user information, and its host is a
// literal address (IPv4, or IPv6 in brackets) followed by nothing or by ":" and a decimal port.
// Names are never accepted: requests only go to addresses that were pinned beforehand.
std::optional<RequestTarget> parse_request_url(std::string_view url);

// The absolute URL named by a Location header value, relative to the URL that was answered:
// a value with a scheme stands alone; "//…" keeps the scheme; "/…" keeps scheme and authority;
// "?…" and "#…" keep the path; any other value replaces the last segment of the path.
std::string resolve_location(std::string_view answered_url, std::string_view location);

}  // namespace tavel
