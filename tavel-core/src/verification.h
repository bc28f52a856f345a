// The last step of a run: the anonymised output is searched again with the pattern and secrets
// detectors, and every address, e-mail, MAC, secret or UUID still found there that is neither one
// of this session's substitutes nor allowed is reported, one alert per kind.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "changed_words.h"
#include "detectors/secrets.h"
#include "render.h"
#include "tavel/config.h"
#include "tavel/session.h"
#include "tavel/types.h"

namespace tavel {

// The pattern detector's candidates of the kinds the verification searches for, as matches; the
// URL parts of other kinds are left out.
std::vector<VerifiedMatch> verified_pattern_matches(std::span<const Candidate> candidates);

// The candidates that `rules` found over a text, for the rules the verification takes over (the
// word-local ones, secret_words.h), as matches.
std::vector<InputSecret> verified_secret_matches(std::span<const Candidate> candidates,
                                                 const SecretRuleSet& rules = force_secret_rules());

// What the run's detectors found over the rendered input that the verification takes over.
struct InputMatches {
  std::optional<std::vector<VerifiedMatch>> patterns;  // verified_pattern_matches
  std::optional<std::vector<InputSecret>> secrets;     // verified_secret_matches
};

// One VERIFY_SURVIVOR alert per kind label that has survivors, in ascending byte order of the
// label, each with its count. Empty when nothing survived. Searches the whole output.
std::vector<Alert> verify_output(std::string_view output, const SessionMapping& mapping,
                                 const Allowlist& allowlist,
                                 const SecretRuleSet& rules = force_secret_rules());

// The same alerts as verify_output over `rendered.text`. With the pattern detector's matches, the
// patterns search only the words around the substitutes again; with the secret matches of the
// same `rules`, so do the word-local rules. Without them, the whole output.
std::vector<Alert> verify_rendered(const RenderedText& rendered, const InputMatches& input_matches,
                                   const SessionMapping& mapping, const Allowlist& allowlist,
                                   const SecretRuleSet& rules = force_secret_rules());

}  // namespace tavel
