// is_allowed first looks the lower-cased value up in the exact set, which holds for every kind.
// Then the kind decides: addresses, MACs, phones and UUIDs pass when they fall in a range reserved
// for documentation or in the ranges the substitutes are drawn from (only while
// allow_documentation_ranges is on); host names and e-mail domains pass through the suffix and
// domain lists, whatever that flag says. Private networks are never let through by a range.
#include "allowlist.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>

#include "tavel/text.h"

namespace tavel {
namespace {

// The longest dotted-decimal IPv4 address, "255.255.255.255".
constexpr std::size_t kMaxIpv4Length = 15;

// The phone ranges the substitutes are drawn from, without their blank.
constexpr std::array<std::string_view, 7> kSubstitutePhoneRanges = {
    "019900", "026191", "035301", "046571", "053649", "063998", "070097",
};

constexpr std::string_view kUuidSubstitutePrefix = "00000000-0000-4000-8000-";

std::string_view before_first_slash(std::string_view v) { return v.substr(0, v.find('/')); }

std::uint32_t to_u32(const Ipv4Bytes& b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         std::uint32_t{b[3]};
}

bool in_network(std::uint32_t address, std::uint32_t network, int prefix_length) {
  const std::uint32_t mask = ~std::uint32_t{0} << (32 - prefix_length);
  return (address & mask) == network;
}

// A netmask: first octet 255, then ones followed only by zeros.
bool is_netmask(std::uint32_t address) {
  const std::uint32_t inverted = ~address;
  return (address >> 24) == 0xFF && (inverted & (inverted + 1)) == 0;
}

bool is_allowed_ipv4(std::string_view v) {
  const std::string_view address_text = before_first_slash(v);
  if (address_text.size() > kMaxIpv4Length) return false;
  const auto bytes = parse_ipv4(address_text);
  if (!bytes) return false;
  const std::uint32_t a = to_u32(*bytes);
  return in_network(a, 0x7F000000, 8) ||   // 127.0.0.0/8
         in_network(a, 0xC0000200, 24) ||  // 192.0.2.0/24
         in_network(a, 0xC6336400, 24) ||  // 198.51.100.0/24
         in_network(a, 0xCB007100, 24) ||  // 203.0.113.0/24
         in_network(a, 0xC6120000, 15) ||  // 198.18.0.0/15
         a == 0 || a == 0xFFFFFFFF || is_netmask(a);
}

bool is_allowed_ipv6(std::string_view v) {
  const auto groups = parse_ipv6(before_first_slash(v));
  return groups && is_documentation_ipv6(*groups);
}

bool is_allowed_mac(std::string_view v) {
  return v.starts_with("00:00:5e:00:53") || v.starts_with("00-00-5e-00-53");
}

bool is_allowed_phone(std::string_view v) {
  std::string digits;
  std::copy_if(v.begin(), v.end(), std::back_inserter(digits),
               [](char c) { return c >= '0' && c <= '9'; });
  // +33 6 … is the international form of 06 …
  if (digits.size() == 11 && digits.starts_with("33")) digits.replace(0, 2, "0");
  return std::any_of(kSubstitutePhoneRanges.begin(), kSubstitutePhoneRanges.end(),
                     [&](std::string_view range) { return digits.starts_with(range); });
}

std::string_view after_last_at(std::string_view v) {
  const std::size_t at = v.rfind('@');
  return at == std::string_view::npos ? v : v.substr(at + 1);
}

// `host` is all of the lower-cased value or, once `buffer` holds it, its part after the last '@'
// that the exact set still has to be asked about.
bool is_allowed_host(const Allowlist& allowlist, std::string_view host, const std::string* buffer) {
  if (buffer != nullptr && allowlist.exact.contains(*buffer)) return true;
  const auto has_suffix = [&](const std::string& suffix) { return host.ends_with(suffix); };
  const auto is_within = [&](const std::string& domain) {
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
  };
  return std::any_of(allowlist.domain_suffixes.begin(), allowlist.domain_suffixes.end(),
                     has_suffix) ||
         std::any_of(allowlist.domains.begin(), allowlist.domains.end(), is_within);
}

// The kind's own rule for a lower-cased value the exact set does not hold; `host` is scratch.
bool is_allowed_by_kind(const Allowlist& allowlist, std::string_view v, const EntityKind& kind,
                        std::string& host) {
  const bool ranges = allowlist.allow_documentation_ranges;
  switch (kind.tag) {
    case KindTag::kIpv4:
    case KindTag::kCidr:
      return ranges && is_allowed_ipv4(v);
    case KindTag::kIpv6:
      return ranges && is_allowed_ipv6(v);
    case KindTag::kMac:
      return ranges && is_allowed_mac(v);
    case KindTag::kPhone:
      return ranges && is_allowed_phone(v);
    case KindTag::kUuid:
      return ranges && v.starts_with(kUuidSubstitutePrefix);
    case KindTag::kDomain:
    case KindTag::kHostname:
      return is_allowed_host(allowlist, v, nullptr);
    case KindTag::kEmail: {
      const std::string_view domain = after_last_at(v);
      if (domain.size() == v.size()) return is_allowed_host(allowlist, v, nullptr);
      host.assign(domain);
      return is_allowed_host(allowlist, domain, &host);
    }
    default:
      return false;
  }
}

// The kinds is_allowed_by_kind may let through.
bool has_own_rule(KindTag tag) {
  switch (tag) {
    case KindTag::kIpv4:
    case KindTag::kCidr:
    case KindTag::kIpv6:
    case KindTag::kMac:
    case KindTag::kPhone:
    case KindTag::kUuid:
    case KindTag::kDomain:
    case KindTag::kHostname:
    case KindTag::kEmail:
      return true;
    default:
      return false;
  }
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

}  // namespace

bool is_allowed(const Allowlist& allowlist, std::string_view value, const EntityKind& kind) {
  const std::string v = unicode_lower(value);
  if (allowlist.exact.contains(v)) return true;
  std::string host;
  return is_allowed_by_kind(allowlist, v, kind, host);
}

AllowlistMatcher::AllowlistMatcher(const Allowlist& allowlist) : allowlist_(allowlist) {
  for (const std::string& entry : allowlist.exact) {
    if (entry.size() >= exact_lengths_.size()) exact_lengths_.resize(entry.size() + 1);
    exact_lengths_[entry.size()] = true;
  }
}

bool AllowlistMatcher::allows(std::string_view value, const EntityKind& kind) {
  // Lower-casing keeps the length of an ASCII text, so no exact entry can match one of a length
  // none has; a kind without a rule of its own then needs nothing else.
  if (!has_own_rule(kind.tag) && !may_be_exact(value.size()) && is_ascii(value)) return false;
  assign_unicode_lower(value, lowered_);
  if (may_be_exact(lowered_.size()) && allowlist_.exact.contains(lowered_)) return true;
  return is_allowed_by_kind(allowlist_, lowered_, kind, host_);
}

bool is_documentation_ipv6(const Ipv6Groups& address) {
  if (address[0] == 0x2001 && address[1] == 0x0db8) return true;
  const bool leading_zero = std::all_of(address.begin(), address.end() - 1,
                                        [](std::uint16_t group) { return group == 0; });
  return leading_zero && (address[7] == 0 || address[7] == 1);
}

}  // namespace tavel
