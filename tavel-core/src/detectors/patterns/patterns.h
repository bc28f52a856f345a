// The pattern detector: network and identity values found by regular expressions (URL user
// names, passwords and hosts, IPv4/IPv6 addresses and networks, e-mail addresses, domain names,
// MAC addresses, UUIDs, phone numbers, user names in home paths). Stateless: its compiled
// patterns and tables are built once, on first use, and shared read-only, so concurrent calls are
// safe.
#pragma once

#include <string_view>

#include "tavel/types.h"

namespace tavel {

// "regex": the detector's name in the run statistics.
std::string_view patterns_name();

// Runs the thirteen patterns over `text` in their run order and returns their candidates in the
// order found (pattern by pattern, matches left to right), no alerts, status complete. Spans are
// byte offsets into `text`. Never fails.
DetectorOutput detect_patterns(std::string_view text);

}  // namespace tavel
