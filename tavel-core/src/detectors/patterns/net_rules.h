// The network patterns of the pattern detector, in the engine's dialect, with their search hints
// and hand-written searches.
#pragma once

#include <string_view>

#include "detectors/patterns/pattern_bytes.h"
#include "detectors/patterns/pattern_rule.h"
#include "detectors/patterns/scanners.h"
#include "regex_dialect.h"

namespace tavel {

inline constexpr std::string_view kUrlPattern =
    R"([a-zA-Z][a-zA-Z0-9+.\-]{1,20}://[^\s<>"'`\\^{}|]+)";
// The search hints (see LiteralHint) name the bytes that precede each pattern's literal in a match
// (pattern_bytes.h). Digits of other scripts take bytes from 0x80, which the IPv4 hints add.
//
// A scheme letter and 1 to 20 more characters come before "://". Without the hint the bounded
// scheme repetition, tried at every letter, makes the search crawl over alphanumeric tokens.
inline constexpr LiteralHint kUrlHint{"://", 2, kLongestScheme, kSchemeBytes};

inline constexpr PatternRule kCidr4{"regex:cidr4",
                                    R"(\d{1,3}(?:\.\d{1,3}){3}/\d{1,2})",
                                    KindTag::kCidr,
                                    1.0f,
                                    U"",
                                    // Before '/': an address of 7 to 51 bytes (digits may take 4).
                                    {"/", 7, 51, kIpv4Bytes, true},
                                    scan_cidr4};
inline constexpr PatternRule kCidr6{"regex:cidr6",
                                    R"([0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}/\d{1,3})",
                                    KindTag::kCidr,
                                    1.0f,
                                    U":",
                                    // Before '/': an address of 2 to 39 bytes.
                                    {"/", 2, 39, kIpv6Bytes},
                                    scan_cidr6};
inline constexpr PatternRule kIpv4{"regex:ipv4",
                                   R"(\d{1,3}(?:\.\d{1,3}){3})",
                                   KindTag::kIpv4,
                                   1.0f,
                                   U"",
                                   // Before the first '.': 1 to 3 digits of up to 4 bytes.
                                   {".", 1, 12, kDigitBytes, true},
                                   scan_ipv4};
inline constexpr PatternRule kIpv6{"regex:ipv6",
                                   R"([0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7})",
                                   KindTag::kIpv6,
                                   1.0f,
                                   U":",
                                   // Before the first ':': a group of 0 to 4 hexadecimal digits.
                                   {":", 0, 4, kHexBytes},
                                   scan_ipv6};
inline constexpr PatternRule kEmail{
    "regex:email",
    R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?)+)",
    KindTag::kEmail,
    1.0f,
    U"-_@+%",
    // Before its '@' a match holds only local-part characters.
    {"@", 1, std::string_view::npos, kLocalPartBytes},
    scan_email};
inline constexpr PatternRule kDomain{
    "regex:domain",
    R"([A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?)+)",
    KindTag::kDomain,
    0.9f,
    U"-_",
    // Before its first '.' a match holds one label: at most 63 letters, digits and '-'.
    {".", 1, 63, kLabelBytes},
    scan_domain};
inline constexpr PatternRule kMac{
    "regex:mac", R"([0-9A-Fa-f]{2}(?:[:-][0-9A-Fa-f]{2}){5})", KindTag::kMac, 1.0f, U":-", {},
    scan_mac};

}  // namespace tavel
