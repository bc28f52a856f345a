// The allow-list decision: whether one detected value stays in clear. Values that only look
// sensitive (loopback and documentation addresses, reserved example names, well-known public
// sites, the user's exclusions and this engine's own substitutes) are let through, so that a second
// pass over an anonymised text leaves its substitutes alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tavel/config.h"
#include "tavel/ip_address.h"
#include "tavel/types.h"

namespace tavel {

// True when `value`, detected as `kind`, stays in clear. The value is Unicode lower-cased first
// and compared byte for byte with the entries as stored, so an entry holding an upper-case letter
// never matches. Never fails: a value that does not parse for its kind is simply not allowed.
bool is_allowed(const Allowlist& allowlist, std::string_view value, const EntityKind& kind);

// is_allowed for many values in a row, with the same answers: it notes the lengths of the exact
// entries once, and the lower-case copies go into a buffer it keeps from one value to the next.
// Holds a reference to the allow-list, which must not change meanwhile.
class AllowlistMatcher {
 public:
  explicit AllowlistMatcher(const Allowlist& allowlist);

  bool allows(std::string_view value, const EntityKind& kind);

 private:
  bool may_be_exact(std::size_t length) const {
    return length < exact_lengths_.size() && exact_lengths_[length];
  }

  const Allowlist& allowlist_;
  std::vector<bool> exact_lengths_;  // whether some exact entry has the index as its length
  std::string lowered_;
  std::string host_;
};

// True for 2001:db8::/32 (RFC 3849), the unspecified address :: and the loopback address ::1.
bool is_documentation_ipv6(const Ipv6Groups& address);

}  // namespace tavel
