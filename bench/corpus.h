// A deterministic generator of realistic technical text for the benchmarks: log and
// configuration lines carrying IPv4/IPv6 addresses and networks, URLs with credentials, e-mail
// addresses, UUIDs, MAC addresses, phone numbers, home paths and tokens, mixed with ordinary
// French and English prose, dotted code identifiers and file names (which must not be masked).
#pragma once

#include <cstddef>
#include <string>

namespace tavel::bench {

// Returns whole lines ending in '\n', at least `target_bytes` long and at most one line longer.
// The same size gives the same text on every machine and every run.
std::string make_technical_corpus(std::size_t target_bytes);

}  // namespace tavel::bench
