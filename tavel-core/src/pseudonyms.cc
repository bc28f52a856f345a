/*
 * Builds substitutes for IPv4 and IPv6 addresses, CIDR blocks, domain names and e-mail addresses
 * from named counters and pseudonym tables in the session mapping. A real network or registrable
 * domain is looked up first and draws a counter value only on first sight. Addresses then take
 * per-pseudonym host numbers, while CIDR blocks use the network pseudonym alone.
 */
#include "pseudonyms.h"

#include <charconv>
#include <iterator>

#include "detectors/patterns/registrable_domain.h"
#include "tavel/ip_address.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// The names next_counter advances, one per pool, so each kind of pseudonym is numbered on its own.
constexpr std::string_view kIpv4NetworkCounter = "__ipv4_network";
constexpr std::string_view kIpv6PrefixCounter = "__ipv6_prefix";
constexpr std::string_view kDomainCounter = "__domain";
constexpr std::string_view kEmailLocalCounter = "__email_local";

// Networks 4 to 515 walk the benchmarking block 198.18.0.0/15 one /24 at a time.
constexpr std::uint64_t kLastIpv4Network = 515;
// A new pseudonymous network records host byte 9, so the first address it gives ends in .10.
constexpr std::uint8_t kUnusedNetworkHost = 9;
// Hosts start after 9, so each pseudonymous /24 gives out 245 addresses, .10 to .254.
constexpr std::uint8_t kLastIpv4Host = 254;
constexpr std::uint64_t kLastIpv6PrefixId = 0xFFFF;
constexpr std::uint16_t kLastIpv6Host = 0xFFFF;

// From 4 on, c - 4 splits into a third byte and a carry into the second: c = 4 gives 198.18.0, c =
// 260 gives 198.19.0 and c = 515 gives 198.19.255. The one caller passes nothing above 515.
Ipv4Network ipv4_network_number(std::uint64_t c) {
  switch (c) {
    case 1:
      return {192, 0, 2};
    case 2:
      return {198, 51, 100};
    case 3:
      return {203, 0, 113};
    default:
      return {198, static_cast<std::uint8_t>(18 + (c - 4) / 256),
              static_cast<std::uint8_t>((c - 4) % 256)};
  }
}

Ipv4Network first_three_bytes(const Ipv4Bytes& address) {
  return {address[0], address[1], address[2]};
}

Ipv6Prefix first_four_groups(const Ipv6Groups& address) {
  return {address[0], address[1], address[2], address[3]};
}

void append_decimal(std::uint64_t value, std::string& out) {
  char digits[20];
  out.append(digits, std::to_chars(digits, std::end(digits), value).ptr);
}

// "a.b.c", then `host` as a fourth byte unless none.
std::string dotted(const Ipv4Network& network, std::optional<std::uint8_t> host = std::nullopt) {
  std::string out;
  out.reserve(15);
  append_decimal(network[0], out);
  out += '.';
  append_decimal(network[1], out);
  out += '.';
  append_decimal(network[2], out);
  if (host) {
    out += '.';
    append_decimal(*host, out);
  }
  return out;
}

std::string hex(std::uint64_t value) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof(digits), value, 16).ptr;
  return std::string(digits, end);
}

}  // namespace

// The counter value is checked before anything is stored, so an exhausted pool records nothing but
// still uses up a counter value on each call.
std::optional<Ipv4Network> ipv4_network_pseudonym(SessionMapping& mapping,
                                                  const Ipv4Network& real) {
  if (auto it = mapping.ipv4_networks.find(real); it != mapping.ipv4_networks.end())
    return it->second;
  const std::uint64_t c = next_counter(mapping, kIpv4NetworkCounter);
  if (c > kLastIpv4Network) return std::nullopt;
  const Ipv4Network pseudonym = ipv4_network_number(c);
  mapping.ipv4_networks.emplace(real, pseudonym);
  return pseudonym;
}

std::optional<std::uint16_t> ipv6_prefix_pseudonym(SessionMapping& mapping,
                                                   const Ipv6Prefix& real) {
  if (auto it = mapping.ipv6_prefixes.find(real); it != mapping.ipv6_prefixes.end())
    return it->second;
  const std::uint64_t id = next_counter(mapping, kIpv6PrefixCounter);
  if (id > kLastIpv6PrefixId) return std::nullopt;
  mapping.ipv6_prefixes.emplace(real, static_cast<std::uint16_t>(id));
  return static_cast<std::uint16_t>(id);
}

// The host table is keyed by the pseudonym, not the real network. Each call takes a new host, even
// for an address seen before. Example: the 246th call for one real /24 finds host 254 and erases
// the network's entry, and the next round draws a new network whose host goes from 9 to 10.
std::optional<std::string> ipv4_substitute(SessionMapping& mapping, std::string_view value) {
  const std::optional<Ipv4Bytes> address = parse_ipv4(value);
  if (!address) return std::nullopt;
  const Ipv4Network real = first_three_bytes(*address);
  for (;;) {
    const std::optional<Ipv4Network> pseudonym = ipv4_network_pseudonym(mapping, real);
    if (!pseudonym) return std::nullopt;
    std::uint8_t& host =
        mapping.ipv4_hosts.try_emplace(*pseudonym, kUnusedNetworkHost).first->second;
    if (host < kLastIpv4Host) {
      ++host;
      return dotted(*pseudonym, host);
    }
    // Full: the real network moves on to a fresh pseudonym. Addresses already given keep theirs
    // through the forward table.
    mapping.ipv4_networks.erase(real);
  }
}

// Unlike IPv4, a full prefix is not moved on: once its host reaches 0xFFFF every further address
// under it gets none. The first host is 1, as in "2001:db8:1::1" for prefix id 1.
std::optional<std::string> ipv6_substitute(SessionMapping& mapping, std::string_view value) {
  const std::optional<Ipv6Groups> address = parse_ipv6(value);
  if (!address) return std::nullopt;
  const std::optional<std::uint16_t> id =
      ipv6_prefix_pseudonym(mapping, first_four_groups(*address));
  if (!id) return std::nullopt;
  std::uint16_t& host = mapping.ipv6_hosts.try_emplace(*id, 0).first->second;
  if (host == kLastIpv6Host) return std::nullopt;
  ++host;
  return "2001:db8:" + hex(*id) + "::" + hex(host);
}

std::optional<std::string> cidr_substitute(SessionMapping& mapping, std::string_view value) {
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view address = value.substr(0, slash);
  const std::string_view prefix = value.substr(slash + 1);
  if (const std::optional<Ipv4Bytes> v4 = parse_ipv4(address)) {
    const std::optional<Ipv4Network> pseudonym =
        ipv4_network_pseudonym(mapping, first_three_bytes(*v4));
    if (!pseudonym) return std::nullopt;
    return dotted(*pseudonym) + ".0/" + std::string(prefix);
  }
  if (const std::optional<Ipv6Groups> v6 = parse_ipv6(address)) {
    const std::optional<std::uint16_t> id = ipv6_prefix_pseudonym(mapping, first_four_groups(*v6));
    if (!id) return std::nullopt;
    return "2001:db8:" + hex(*id) + "::/" + std::string(prefix);
  }
  return std::nullopt;
}

// The key is the lower-cased registrable domain, so case variants share one number, while the
// leading labels keep their case. If "mail.example.com" splits into "mail" and "example.com" and
// the counter yields 3, the result is "mail.domain3." plus the base domain.
std::string domain_pseudonym(SessionMapping& mapping, std::string_view name) {
  const DomainSplit split = registrable_domain(name);
  std::string key = unicode_lower(split.registrable);
  auto it = mapping.domain_pseudonyms.find(key);
  if (it == mapping.domain_pseudonyms.end()) {
    const std::uint64_t n = next_counter(mapping, kDomainCounter);
    it = mapping.domain_pseudonyms
             .emplace(std::move(key), "domain" + std::to_string(n) + '.' + mapping.base_domain)
             .first;
  }
  if (!split.leading_labels) return it->second;
  return std::string(*split.leading_labels) + '.' + it->second;
}

// The local part is dropped and a fresh counter value is drawn on every call, so the same address
// gets a new number each time. Only the domain stays stable, through domain_pseudonym.
std::optional<std::string> email_substitute(SessionMapping& mapping, std::string_view value) {
  const std::size_t at = value.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::uint64_t n = next_counter(mapping, kEmailLocalCounter);
  return "user" + std::to_string(n) + '@' + domain_pseudonym(mapping, value.substr(at + 1));
}

}  // namespace tavel
