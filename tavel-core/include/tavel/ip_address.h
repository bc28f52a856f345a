// The one strict IPv4 parser and the one RFC 4291 IPv6 parser that the detectors, the
// allow-list, the loopback policy and the pseudonyms share. Both read the whole text and
// accept nothing before or after the address; neither is inet_pton.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavel {

using Ipv4Bytes = std::array<std::uint8_t, 4>;
using Ipv6Groups = std::array<std::uint16_t, 8>;

// Four ASCII decimal numbers 0–255 joined by '.', one to three digits each, no leading zero in a
// number of two or more digits.
std::optional<Ipv4Bytes> parse_ipv4(std::string_view text);

// Hexadecimal groups of one to four digits, at most one "::", an optional dotted IPv4 tail (read
// with parse_ipv4) in place of the last two groups, no zone index.
std::optional<Ipv6Groups> parse_ipv6(std::string_view text);

}  // namespace tavel
