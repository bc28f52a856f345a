// Which last labels make a dotted name a domain name: the curated top-level-domain set and the
// file extensions that make a two-label name a file name instead. Both tables are built from
// embedded lists on first use, thread-safely, and then only read.
#pragma once

#include <string_view>

#include "detectors/patterns/name_list.h"

namespace tavel {

// The names of a top-level-domain list text, as written: each line's text before its first '#',
// split at Unicode white space. The set views into `list`.
NameSet load_tld_set(std::string_view list);

// True when `label`, ASCII-lower-cased, is in the embedded top-level-domain set.
bool is_known_tld(std::string_view label);

// True when `label`, ASCII-lower-cased, is in the embedded file-extension table.
bool is_file_extension(std::string_view label);

}  // namespace tavel
