// The pattern detector: network and identity values found by regular expressions (URL user
// names, passwords and hosts, IPv4/IPv6 addresses and networks, e-mail addresses, domain names,
// MAC addresses, UUIDs, phone numbers, user names in home paths). Stateless: its compiled
// patterns and tables are built once, on first use, and shared read-only, so concurrent calls are
// safe.
#pragma once

#include <bitset>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "tavel/types.h"

namespace tavel {

// "regex": the detector's name in the run statistics.
std::string_view patterns_name();

// Kinds, indexed by KindTag.
using KindSet = std::bitset<kKindCount>;
KindSet kind_set(std::initializer_list<KindTag> tags);

// Runs the thirteen patterns over `text` in their run order and returns their candidates in the
// order found (pattern by pattern, matches left to right), no alerts, status complete. Spans are
// byte offsets into `text`. Never fails.
DetectorOutput detect_patterns(std::string_view text);
// Appends the same candidates to `out`.
void detect_patterns(std::string_view text, std::vector<Candidate>& out);

// The same, running only the patterns that can propose a kind of `kinds`: the candidates of those
// kinds are exactly those of detect_patterns, for less work. The URL pattern runs when a kind of
// an authority's parts or EMAIL is asked (an e-mail inside an authority is no e-mail), and then
// proposes every part it finds.
DetectorOutput detect_patterns_of_kinds(std::string_view text, const KindSet& kinds);

}  // namespace tavel
