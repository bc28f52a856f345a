// The engine's per-session state: the session's own configuration, the substitution mapping that
// gives the same original the same substitute for the whole session, the originals behind the
// entities of the latest run, and the values the user excluded from masking.
//
// The application holds one Session for the life of the process and reaches it only under its
// own lock; nothing here locks. Nothing of a session is ever written to disk.
//
// Wiping: `forward_table`, `reverse_table`, `superseded` and `reveal_table` (originals,
// substitutes, kind labels and ids) are wiped tables, so their texts are overwritten with zero
// bytes whenever their memory is released, whatever releases it; so is the substitute trie, which
// keeps a byte of substitute per edge, and the substitute sketch, whose bits tell their first
// bytes. The counters, the pseudonym tables and the excluded values are released without wiping.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "tavel/config.h"
#include "tavel/result.h"
#include "tavel/seeded_hash.h"
#include "tavel/substitute_sketch.h"
#include "tavel/substitute_trie.h"
#include "tavel/types.h"
#include "tavel/wiped_table.h"

namespace tavel {

using Ipv4Network = std::array<std::uint8_t, 3>;  // the first three bytes of an address
using Ipv6Prefix = std::array<std::uint16_t, 4>;  // the first four groups of an address

template <typename Key, typename Value>
using SeededMap = std::unordered_map<Key, Value, SeededHash, std::equal_to<>>;
// The maps keep each key's hash in its node only while hashing may throw (see SeededHash).
static_assert(!std::is_nothrow_invocable_v<const SeededHash&, const std::string&>);

// The substitution state. A default-constructed mapping is empty with base domain "example".
struct SessionMapping {
  // The last part of every domain pseudonym.
  std::string base_domain = "example";
  // Last number given per counter name; see next_counter.
  SeededMap<std::string, std::uint64_t> counters;
  // Real /24 → pseudonymous /24, and pseudonymous /24 → last host byte given in it.
  SeededMap<Ipv4Network, Ipv4Network> ipv4_networks;
  SeededMap<Ipv4Network, std::uint8_t> ipv4_hosts;
  // Real /64 → prefix id, and prefix id → last host number given under it.
  SeededMap<Ipv6Prefix, std::uint16_t> ipv6_prefixes;
  SeededMap<std::uint16_t, std::uint16_t> ipv6_hosts;
  // Registrable domain in Unicode lower case → its pseudonym.
  SeededMap<std::string, std::string> domain_pseudonyms;
  // (kind label, keyed original) → substitute. Its size is the session size.
  ForwardTable forward_table;
  // Substitute → original as written in the input. Each substitute stands for one original.
  WipedTable reverse_table;
  // The reverse table's substitutes, for restore, which brings it up to date with the table: a
  // run adds to the table, a new mapping starts both afresh.
  SubstituteTrie substitute_trie;
  // The same substitutes summarised for a run's check that restore reads its output back, which
  // brings it up to date the same way.
  SubstituteSketch substitute_sketch;
  // Substitute → the one its value has instead, for substitutes a run gave up because restore
  // would have misread its output around them. A value's substitute is its forward entry's,
  // followed through this table; the reverse table keeps both.
  WipedTable superseded;
};

// Not copyable: a session is the one holder of its originals; move it instead.
struct Session {
  Session() = default;
  Session(Session&&) = default;
  Session& operator=(Session&&) = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  TavelConfig config;
  SessionMapping session_mapping;
  // Entity id of the latest run ("e1", …) → original as written in the input.
  WipedTable reveal_table;
  // Values excluded for the whole session, lower case (the caller lower-cases before inserting).
  std::unordered_set<std::string, SeededHash, std::equal_to<>> excluded_values;
};

// Validates the configuration; on success a session holding it, with an empty mapping whose base
// domain is the configuration's, an empty reveal table and no exclusions. On failure the
// validation error.
Result<Session, CoreError> create_session(TavelConfig config);

// Replaces the session's configuration once `config` validates; on failure returns the error and
// leaves the session untouched. A base domain that differs byte for byte (case and blanks count)
// starts a new mapping under it; otherwise the mapping is kept. Never touches the reveal table or
// the exclusions.
Result<Unit, CoreError> set_config(Session& session, TavelConfig config);

// Starts the session afresh under its own configuration: empty mapping (base domain from the
// configuration), empty reveal table, no exclusions.
void reset_session(Session& session);

// Empties the mapping (forward and reverse texts wiped) and leaves base domain "example".
void reset_mapping(SessionMapping& mapping);

// Adds one to the named counter (absent counts as 0) and returns the new value: the first call for
// a name returns 1.
std::uint64_t next_counter(SessionMapping& mapping, std::string_view name);

// Empties the reveal table, its ids and originals wiped.
void clear_reveal_table(Session& session);

}  // namespace tavel
