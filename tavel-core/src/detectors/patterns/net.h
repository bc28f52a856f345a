// The network part of the pattern detector: URLs (through their authority), IPv4 and IPv6
// addresses and networks, e-mail addresses, domain names and MAC addresses.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "detectors/patterns/patterns.h"
#include "detectors/patterns/scanners.h"
#include "tavel/types.h"

namespace tavel {

// Appends the candidates found in the authority part of a URL or connection string: the user
// name and password before the last '@' (split at the first ':'), and the host after it up to a
// ':' (a bracketed IPv6 literal, a strict IPv4 address, a domain under a known top-level domain,
// or a single-label host name with a digit or '-'). `base_offset` is the byte offset of the
// authority's first byte in the analysed text; candidate spans are analysed-text offsets. Labels
// are "regex:url_userinfo" and "regex:url_host". Appends nothing when nothing is recognised.
void url_authority_candidates(std::string_view authority, std::size_t base_offset,
                              std::vector<Candidate>& out);

// Runs the network patterns over the scanned text in their run order (URL, cidr4, cidr6, ipv4,
// ipv6, email, domain, mac), those that can propose a kind in `kinds`, and appends their
// candidates.
void detect_network(const ScanText& scan, const KindSet& kinds, std::vector<Candidate>& out);

}  // namespace tavel
