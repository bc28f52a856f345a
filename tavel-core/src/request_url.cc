/*
 * Turns a URL into a request target only when its host is a literal IPv4 or bracketed IPv6
 * address, and resolves a redirect's Location against the URL that was answered. Both functions
 * start from split_url's scheme, authority, host and tail. parse_request_url checks the address,
 * cuts off the port text and reads it. resolve_location rebuilds an absolute URL from the answered
 * URL's parts, and neither function keeps any state.
 */
#include "request_url.h"

#include <charconv>

#include "tavel/ip_address.h"
#include "url_parts.h"

namespace tavel {
namespace {

// An empty port text means the scheme's default port.
std::optional<std::uint16_t> read_port(std::string_view text, bool https) {
  if (text.empty()) return static_cast<std::uint16_t>(https ? 443 : 80);
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must be read as the number, so "80x" fails, and so does "70000", which is out
  // of range for 16 bits.
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '+') {
    return std::nullopt;
  }
  return port;
}

// Text after the host: empty, or ":" and the port text.
std::optional<std::string_view> port_text(std::string_view after_host) {
  if (after_host.empty()) return after_host;
  if (after_host.front() != ':') return std::nullopt;
  return after_host.substr(1);
}

bool has_scheme(std::string_view reference) {
  const std::size_t colon = reference.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  // A '/', '?' or '#' before the colon puts the colon in the path or query, so "a/b:c" has no
  // scheme.
  if (reference.find_first_of("/?#") < colon) return false;
  const auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_alpha(reference.front())) return false;
  for (char c : reference.substr(0, colon)) {
    if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

std::string_view trim_ascii_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  // All blanks give an empty view.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<RequestTarget> parse_request_url(std::string_view url) {
  const auto parts = split_url(url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https") ||
      parts->authority.find('@') != std::string_view::npos) {
    return std::nullopt;
  }
  RequestTarget request;
  request.https = parts->scheme == "https";
  std::optional<std::string_view> port;
  if (parts->authority.starts_with('[')) {
    const std::size_t close = parts->authority.find(']');
    // The port text starts after ']', so "[::1]:8080" gives ":8080".
    if (close == std::string_view::npos || !parse_ipv6(parts->host)) return std::nullopt;
    port = port_text(parts->authority.substr(close + 1));
  } else {
    if (!parse_ipv4(parts->host)) return std::nullopt;
    port = port_text(parts->authority.substr(parts->host.size()));
  }
  if (!port) return std::nullopt;
  const auto number = read_port(*port, request.https);
  if (!number) return std::nullopt;
  request.host = std::string(parts->host);
  request.port = *number;
  const std::string_view path_and_query = parts->tail.substr(0, parts->tail.find('#'));
  request.target.clear();
  if (!path_and_query.starts_with('/')) request.target += '/';
  request.target += path_and_query;
  return request;
}

std::string resolve_location(std::string_view answered_url, std::string_view location) {
  location = trim_ascii_blanks(location);
  if (has_scheme(location)) return std::string(location);
  const auto parts = split_url(answered_url);
  // If split_url cannot read the answered URL, the Location is returned as it is.
  if (!parts) return std::string(location);
  if (location.starts_with("//")) return std::string(parts->scheme) + ":" + std::string(location);

  std::string resolved = std::string(parts->scheme) + "://" + std::string(parts->authority);
  if (location.starts_with('/')) return resolved + std::string(location);
  const std::string_view path = parts->tail.substr(0, parts->tail.find_first_of("?#"));
  if (location.starts_with('?')) return resolved + std::string(path) + std::string(location);
  // A fragment keeps both the path and the query of the answered URL.
  if (location.starts_with('#')) {
    return resolved + std::string(parts->tail.substr(0, parts->tail.find('#'))) +
           std::string(location);
  }
  // The path "/a/b" with the Location "c" gives "/a/c", and an empty path gives "/c".
  const std::size_t last_slash = path.rfind('/');
  resolved += last_slash == std::string_view::npos ? "/" : path.substr(0, last_slash + 1);
  return resolved + std::string(location);
}

}  // namespace tavel
