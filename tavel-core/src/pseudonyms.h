// Network and domain pseudonyms: substitutes of the same shape as the original, drawn from the
// documentation and benchmarking address blocks (192.0.2.0/24, 198.51.100.0/24, 203.0.113.0/24,
// 198.18.0.0/15, 2001:db8::/32) and from names under the session's base domain. The session
// mapping's pseudonym tables keep the structure: addresses of one real /24 share one pseudonymous
// /24, addresses of one real /64 one pseudonymous prefix, names of one registrable domain one
// pseudonymous domain.
//
// Every operation changes the mapping (counters, pseudonym tables); none touches the forward or
// reverse table, which belong to the renderer. "None" means no substitute can be made (unparsable
// value or exhausted pool); the renderer then writes a placeholder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tavel/session.h"

namespace tavel {

// The pseudonymous /24 of a real /24: 192.0.2, 198.51.100, 203.0.113, then 198.18.0 up to
// 198.19.255 in order of first appearance; none after 515 networks (the counter still advances).
std::optional<Ipv4Network> ipv4_network_pseudonym(SessionMapping& mapping, const Ipv4Network& real);

// The prefix id (1, 2, …) of a real /64. None once 65,535 ids are given: a 16-bit id past that
// would repeat one already held by another prefix.
std::optional<std::uint16_t> ipv6_prefix_pseudonym(SessionMapping& mapping, const Ipv6Prefix& real);

// A strict IPv4 address → the next host byte (10 to 254) of its network's pseudonym. A full
// pseudonymous network hands the real network on to a fresh one.
std::optional<std::string> ipv4_substitute(SessionMapping& mapping, std::string_view value);

// An IPv6 address → "2001:db8:{prefix id}::{host}" in lower-case hexadecimal; none after 65,535
// hosts under one prefix.
std::optional<std::string> ipv6_substitute(SessionMapping& mapping, std::string_view value);

// "address/prefix" → the pseudonymous network with the prefix text as written. Depends only on the
// first three bytes (IPv6: four groups) and the prefix text; no host number is used.
std::optional<std::string> cidr_substitute(SessionMapping& mapping, std::string_view value);

// The name's leading labels, as written, in front of its registrable domain's pseudonym
// "domain{n}.{base_domain}". Never none.
std::string domain_pseudonym(SessionMapping& mapping, std::string_view name);

// "user{n}@" followed by the domain pseudonym of the part after the first '@'; none without '@'.
std::optional<std::string> email_substitute(SessionMapping& mapping, std::string_view value);

}  // namespace tavel
