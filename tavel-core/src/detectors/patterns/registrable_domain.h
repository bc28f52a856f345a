// The registrable-domain split of a host name: which trailing labels form the domain a site owner
// registers, and which leading labels sit in front of it. Two labels by default; three under the
// multi-label public suffixes of the embedded table (co.uk, com.au, gouv.fr, …).
#pragma once

#include <optional>
#include <string_view>

#include "detectors/patterns/name_list.h"

namespace tavel {

struct DomainSplit {
  // The labels before the registrable domain, without the '.' that follows them; none when the
  // whole name is the registrable domain.
  std::optional<std::string_view> leading_labels;
  std::string_view registrable;
};

// Both pieces are slices of `name`, as written. A name of fewer than two labels is its own
// registrable domain. The suffix test is on the ASCII lower-case form of the last two labels.
DomainSplit registrable_domain(std::string_view name);

// The embedded table, in lower case; built on first use and read-only afterwards.
const NameSet& multi_label_suffixes();

}  // namespace tavel
