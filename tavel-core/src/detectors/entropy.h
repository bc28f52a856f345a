// The entropy detector: long runs of Base64-like characters whose character distribution is close
// to random, reported as HIGH_ENTROPY with a confidence that grows with the margin above the
// configured threshold.
#pragma once

#include <string_view>
#include <vector>

#include "tavel/config.h"
#include "tavel/types.h"

namespace tavel {

// "entropy".
std::string_view entropy_name();

// Tokens are maximal runs of at least 16 characters of [A-Za-z0-9+/_-] plus up to two '='. A token
// is reported when it has at least `settings.min_length` characters, at most one '_' or '-', a
// digit or an upper-case letter, and a Shannon entropy strictly above `settings.threshold`.
// Confidence: 0.6 + 0.4 × min(1, (H − threshold) / 2). Never fails; no alerts.
DetectorOutput detect_entropy(const EntropySettings& settings, std::string_view text);
// Appends the same candidates to `out`.
void detect_entropy(const EntropySettings& settings, std::string_view text,
                    std::vector<Candidate>& out);

}  // namespace tavel
