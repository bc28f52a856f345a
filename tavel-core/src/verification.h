// The last step of a run: the anonymised output is searched again with the pattern and secrets
// detectors, and every address, e-mail, MAC, secret or UUID still found there that is neither one
// of this session's substitutes nor allowed is reported, one alert per kind.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "changed_words.h"
#include "render.h"
#include "tavel/config.h"
#include "tavel/session.h"
#include "tavel/types.h"

namespace tavel {

// The pattern detector's candidates of the kinds the verification searches for, as matches; the
// URL parts of other kinds are left out.
std::vector<VerifiedMatch> verified_pattern_matches(std::span<const Candidate> candidates);

// One VERIFY_SURVIVOR alert per kind label that has survivors, in ascending byte order of the
// label, each with its count. Empty when nothing survived. Searches the whole output.
std::vector<Alert> verify_output(std::string_view output, const SessionMapping& mapping,
                                 const Allowlist& allowlist);

// The same alerts as verify_output over `rendered.text`. When `input_matches` holds the pattern
// detector's verified matches over the rendered input (verified_pattern_matches), the patterns
// search only the words around the substitutes again; without them, the whole output.
std::vector<Alert> verify_rendered(const RenderedText& rendered,
                                   const std::optional<std::vector<VerifiedMatch>>& input_matches,
                                   const SessionMapping& mapping, const Allowlist& allowlist);

}  // namespace tavel
