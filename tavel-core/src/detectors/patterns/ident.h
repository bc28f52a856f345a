// The identity part of the pattern detector: UUIDs, French and international phone numbers, and
// the user names inside home-directory paths.
#pragma once

#include <string_view>
#include <vector>

#include "detectors/patterns/patterns.h"
#include "detectors/patterns/scanners.h"
#include "tavel/types.h"

namespace tavel {

// True when `name`, ASCII-lower-cased, is one of the embedded generic account names (root,
// admin, all users...): a home path under such a name points at nobody. An empty name is not
// generic.
bool is_generic_account(std::string_view name);

// Runs the identity patterns over the scanned text in their run order (uuid, phone_fr, phone_e164,
// path_user_unix, path_user_windows), those whose kind is in `kinds`, and appends their
// candidates.
void detect_identities(const ScanText& scan, const KindSet& kinds, std::vector<Candidate>& out);

}  // namespace tavel
