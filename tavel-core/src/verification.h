// The last step of a run: the anonymised output is searched again with the pattern and secrets
// detectors, and every address, e-mail, MAC, secret or UUID still found there that is neither one
// of this session's substitutes nor allowed is reported, one alert per kind.
#pragma once

#include <string_view>
#include <vector>

#include "tavel/config.h"
#include "tavel/session.h"
#include "tavel/types.h"

namespace tavel {

// One VERIFY_SURVIVOR alert per kind label that has survivors, in ascending byte order of the
// label, each with its count. Empty when nothing survived.
std::vector<Alert> verify_output(std::string_view output, const SessionMapping& mapping,
                                 const Allowlist& allowlist);

}  // namespace tavel
