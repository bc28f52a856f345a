// Pins a model-server URL to one loopback address, so that no request ever resolves a name.
//
// A literal address in the URL is kept as written. The name localhost is resolved with the
// system resolver and refused unless every address it gives is loopback (127.0.0.0/8 or ::1; an
// IPv4-mapped address is not); the addresses are then probed in the resolver's order with short
// TCP connections, and the URL is rebuilt on the first one that accepts, port written out.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavel/types.h"

struct addrinfo;

namespace tavel {

// How long a probe waits for the connection to be accepted.
inline constexpr std::chrono::milliseconds kProbeTimeout{300};

// One address given by the resolver, with its port.
struct ResolvedAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  bool is_ipv4() const { return storage.ss_family == AF_INET; }
  // The address alone, in text ("127.0.0.1", "::1").
  std::string text() const;
  // An IPv4 address of 127.0.0.0/8 or the IPv6 address ::1.
  bool is_loopback() const;
};

// The addresses of a resolver's list, in its order. NonLoopbackUrl holding `url` when the list is
// empty; NonLoopbackUrl holding "{url} — {host} ne se résout pas uniquement vers la boucle locale"
// when any address is not loopback.
Result<std::vector<ResolvedAddress>, CoreError> loopback_addresses(const addrinfo* list,
                                                                   std::string_view url,
                                                                   std::string_view host);

// Probes each address in order, `timeout` each; the first that accepts is returned (the probe's
// connection is closed without sending anything). When none accepts: the first IPv4 address,
// else the first address. `addresses` must not be empty.
const ResolvedAddress& choose_address(const std::vector<ResolvedAddress>& addresses,
                                      std::chrono::milliseconds timeout);

// The port of a URL whose host is a name: the text after the last ':' of the authority, read as a
// decimal number 0–65535 with one optional leading '+'; otherwise 443 for https and 80 for http.
std::uint16_t port_or_default(std::string_view scheme, std::string_view authority);

// check_loopback_url first (its error unchanged); then the URL unchanged when its host is a
// literal address, or rebuilt as "{scheme}://{address}:{port}{tail}" (an IPv6 address in
// brackets) for localhost. A failed resolution is DetectorUnavailable ("ollama",
// "résolution de {host} impossible : {reason}"). Blocks for the resolution and the probes.
Result<std::string, CoreError> pin_loopback_url(std::string_view url);

}  // namespace tavel
