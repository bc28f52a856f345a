// The confidence arithmetic is fixed to the bit: the margin is computed and clamped in 64-bit
// floating point, then scaled in 32-bit floating point, so results compare equal everywhere.
#include "detectors/entropy.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "detectors/patterns/pattern_rule.h"

namespace tavel {
namespace {

struct EntropyToken {
  Pattern regex{"[A-Za-z0-9+/_\\-]{16,}={0,2}"};
  EntropyToken() { require_compiled(regex, "entropy_token_regex"); }
};

const Pattern& entropy_token_regex() {
  static const EntropyToken token;
  return token.regex;
}

// Shannon entropy in bits per character; `counts` holds each byte's occurrences among `length`.
double shannon_entropy(const std::array<std::uint32_t, 256>& counts, std::size_t length) {
  double sum = 0.0;
  for (const std::uint32_t count : counts) {
    if (count == 0) continue;
    const double p = static_cast<double>(count) / static_cast<double>(length);
    sum += p * std::log2(p);
  }
  return -sum;
}

// Whether the token qualifies, and its entropy when it does.
bool eligible(std::string_view token, std::size_t min_length, double& entropy) {
  if (token.size() < min_length) return false;
  std::array<std::uint32_t, 256> counts{};
  int separators = 0;
  bool digit_or_upper = false;
  for (const char c : token) {
    ++counts[static_cast<unsigned char>(c)];
    if (c == '_' || c == '-') ++separators;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) digit_or_upper = true;
  }
  if (separators >= 2 || !digit_or_upper) return false;
  entropy = shannon_entropy(counts, token.size());
  return true;
}

float confidence_for(double entropy, double threshold) {
  double margin = (entropy - threshold) * 0.5;
  if (margin < 0.0) margin = 0.0;
  if (margin > 1.0) margin = 1.0;
  const float scaled = static_cast<float>(margin) * 0.4f;
  return scaled + 0.6f;
}

}  // namespace

std::string_view entropy_name() { return "entropy"; }

DetectorOutput detect_entropy(const EntropySettings& settings, std::string_view text) {
  DetectorOutput output;
  entropy_token_regex().for_each_match(text, false, [&](const PatternMatch& match) {
    const std::string_view token =
        text.substr(match.whole.start, match.whole.end - match.whole.start);
    double entropy = 0.0;
    if (!eligible(token, settings.min_length, entropy) || !(entropy > settings.threshold)) return;
    output.candidates.push_back({std::string(entropy_name()), KindTag::kHighEntropy,
                                 match.whole.start, match.whole.end,
                                 confidence_for(entropy, settings.threshold)});
  });
  return output;
}

}  // namespace tavel
