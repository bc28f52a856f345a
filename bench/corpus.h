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

// The technical text at the size of a large real log (4.46 MB), `times` times over: a paste that
// grows without bringing new values.
std::string repeated_corpus(std::size_t times);

// Inputs that stress memory: what a run holds for each position or value of them.
enum class DenseInput {
  kDashes,       // nothing but '-': no entity at all
  kAwsKeyIds,    // distinct AWS access-key ids (20 bytes), each followed by a blank
  kPasswords,    // lines "password=<12 characters>", about 47,000 distinct values per MiB
};

// `bytes` long exactly; the same on every machine and every run.
std::string make_dense_corpus(DenseInput input, std::size_t bytes);

}  // namespace tavel::bench
