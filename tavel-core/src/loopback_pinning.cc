/*
 * Turns a localhost URL into one carrying a literal address, so later requests never resolve a
 * name. pin_loopback_url runs check_loopback_url first, returns literal hosts untouched, and
 * resolves a name once with getaddrinfo. loopback_addresses copies the resolver's list into
 * ResolvedAddress records and refuses it whole if any entry is not loopback. choose_address then
 * probes them in order. The URL is rebuilt around the chosen address with the port written out.
 */
#include "loopback_pinning.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "tavel/ip_address.h"
#include "tavel/loopback.h"
#include "url_parts.h"

namespace tavel {
namespace {

const sockaddr_in& as_ipv4(const sockaddr_storage& storage) {
  return *reinterpret_cast<const sockaddr_in*>(&storage);
}

const sockaddr_in6& as_ipv6(const sockaddr_storage& storage) {
  return *reinterpret_cast<const sockaddr_in6*>(&storage);
}

bool accepts_connection(const ResolvedAddress& address, std::chrono::milliseconds timeout) {
  // The socket is non-blocking, so connect returns at once, usually with EINPROGRESS, and the wait
  // is bounded by poll instead.
  const int fd = ::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool accepted =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0;
  if (!accepted && errno == EINPROGRESS) {
    pollfd waiting{fd, POLLOUT, 0};
    // poll returns 0 on timeout and -1 on error; both leave `accepted` false. SO_ERROR then tells
    // whether the pending connect succeeded.
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) == 1) {
      int error = 0;
      socklen_t length = sizeof error;
      accepted = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
  }
  ::close(fd);
  return accepted;
}

std::string resolver_error_text(int code) {
  // With EAI_SYSTEM the resolver's reason is in errno, not in the code.
  return code == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(code);
}

}  // namespace

std::string ResolvedAddress::text() const {
  // The buffer starts zeroed, so a failed inet_ntop yields an empty string.
  char buffer[INET6_ADDRSTRLEN] = {};
  if (is_ipv4()) {
    ::inet_ntop(AF_INET, &as_ipv4(storage).sin_addr, buffer, sizeof buffer);
  } else {
    ::inet_ntop(AF_INET6, &as_ipv6(storage).sin6_addr, buffer, sizeof buffer);
  }
  return buffer;
}

bool ResolvedAddress::is_loopback() const {
  if (is_ipv4()) return (ntohl(as_ipv4(storage).sin_addr.s_addr) >> 24) == 127;
  if (storage.ss_family != AF_INET6) return false;
  const in6_addr& address = as_ipv6(storage).sin6_addr;
  return std::memcmp(&address, &in6addr_loopback, sizeof address) == 0;
}

Result<std::vector<ResolvedAddress>, CoreError> loopback_addresses(const addrinfo* list,
                                                                   std::string_view url,
                                                                   std::string_view host) {
  std::vector<ResolvedAddress> addresses;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    ResolvedAddress address;
    // An entry too large for the storage is not copied; its family stays 0, so the check below
    // refuses the list.
    if (entry->ai_addrlen <= sizeof address.storage) {
      std::memcpy(&address.storage, entry->ai_addr, entry->ai_addrlen);
      address.length = entry->ai_addrlen;
    }
    if (!address.is_loopback()) {
      return fail(
          CoreError::non_loopback_url(std::string(url) + " — " + std::string(host) +
                                      " ne se résout pas uniquement vers la boucle locale"));
    }
    addresses.push_back(address);
  }
  if (addresses.empty()) return fail(CoreError::non_loopback_url(std::string(url)));
  return addresses;
}

const ResolvedAddress& choose_address(const std::vector<ResolvedAddress>& addresses,
                                      std::chrono::milliseconds timeout) {
  // A reference into `addresses` is returned, so the vector must outlive its use.
  for (const ResolvedAddress& address : addresses) {
    if (accepts_connection(address, timeout)) return address;
  }
  // When nothing accepts within the timeout, IPv4 is preferred over the resolver's order.
  for (const ResolvedAddress& address : addresses) {
    if (address.is_ipv4()) return address;
  }
  return addresses.front();
}

std::uint16_t port_or_default(std::string_view scheme, std::string_view authority) {
  const std::uint16_t fallback = scheme == "https" ? 443 : 80;
  // The host is a name here, so the last ':' can only start a port: "localhost:11434" gives 11434
  // and "localhost" gives 80.
  const std::size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos) return fallback;
  std::string_view text = authority.substr(colon + 1);
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint16_t port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // "localhost:" (empty), "localhost:99999" (out of range) and "localhost:80x" (trailing text) all
  // fall back to the scheme's default.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
  return port;
}

Result<std::string, CoreError> pin_loopback_url(std::string_view url) {
  if (auto checked = check_loopback_url(url); !checked) return fail(std::move(checked.error()));
  const auto parts = split_url(url);
  if (!parts) return fail(CoreError::non_loopback_url(std::string(url)));
  // A literal keeps the URL exactly as written, with no port added.
  if (parse_ipv4(parts->host) || parse_ipv6(parts->host)) return std::string(url);

  const std::string host(parts->host);
  const std::uint16_t port = port_or_default(parts->scheme, parts->authority);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  // Passing the port as the service string makes each returned sockaddr carry it, ready for the
  // probes.
  const int code = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (code != 0) {
    return fail(CoreError::detector_unavailable(
        "ollama", "résolution de " + host + " impossible : " + resolver_error_text(code)));
  }
  auto addresses = loopback_addresses(list, url, host);
  ::freeaddrinfo(list);
  if (!addresses) return fail(std::move(addresses.error()));

  // `chosen` refers into `addresses`, which lives until this function returns.
  const ResolvedAddress& chosen = choose_address(addresses.value(), kProbeTimeout);
  // Appended piece by piece: GCC 12 at -O3 sees an overlapping copy in "[" + text (-Wrestrict).
  std::string pinned(parts->scheme);
  pinned += "://";
  if (chosen.is_ipv4()) {
    pinned += chosen.text();
  } else {
    pinned += '[';
    pinned += chosen.text();
    pinned += ']';
  }
  pinned += ':';
  pinned += std::to_string(port);
  pinned += parts->tail;
  return pinned;
}

}  // namespace tavel
