// The byte classes that the network and identity patterns, and the URL test of the structured
// detector, are written with, each defined once as the list of its bytes: the search hints
// (LiteralHint) take the lists, the hand-written searches test membership with `is_one_of`.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tavel {

inline constexpr std::string_view kDigitBytes = "0123456789";
inline constexpr std::string_view kHexBytes = "0123456789abcdefABCDEF";
inline constexpr std::string_view kLetterBytes =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view kAlnumBytes =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
// An IPv4 address and an IPv6 address in text form.
inline constexpr std::string_view kIpv4Bytes = "0123456789.";
inline constexpr std::string_view kIpv6Bytes = "0123456789abcdefABCDEF:";
// A domain label.
inline constexpr std::string_view kLabelBytes =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-";
// The local part of an e-mail address.
inline constexpr std::string_view kLocalPartBytes =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ._%+-";
// The user name of a home path.
inline constexpr std::string_view kPathUserBytes =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ._-";
// A URL's scheme after its first letter; a scheme is a letter and 1 to 20 of them.
inline constexpr std::string_view kSchemeBytes =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+.-";
inline constexpr std::size_t kLongestScheme = 21;
// The ASCII bytes that end a URL's text: White_Space and <>"'`\^{}|.
inline constexpr std::string_view kUrlStopBytes = "\t\n\v\f\r <>\"'`\\^{}|";

// One load per test instead of a chain of comparisons.
template <const std::string_view& Bytes>
inline constexpr std::array<bool, 256> kByteTable = [] {
  std::array<bool, 256> table{};
  for (const char c : Bytes) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

// Whether `c` is one of `Bytes`.
template <const std::string_view& Bytes>
constexpr bool is_one_of(char c) {
  return kByteTable<Bytes>[static_cast<unsigned char>(c)];
}

}  // namespace tavel
