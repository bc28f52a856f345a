// Tokens are found by a hand-written scan equal to a plain search of [A-Za-z0-9+/_\-]{16,}={0,2}:
// each match is the first run of at least 16 class bytes (no match starts inside a shorter run),
// taken whole by the greedy repetition, followed by at most two '='. The scan checks the last byte
// of each 16-byte window first, so a window holding a byte outside the class is passed in one step.
//
// The confidence arithmetic is fixed to the bit: the entropy sums its terms in increasing byte
// order, the margin is computed and clamped in 64-bit floating point, then scaled in 32-bit
// floating point, so results compare equal everywhere.
#include "detectors/entropy.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "detectors/text_scan.h"

namespace tavel {
namespace {

constexpr std::size_t kShortestToken = 16;
constexpr TokenClass kTokenClass{"+/_-", false};

// The bytes a token can hold (the class and '='), in increasing order, and each one's rank.
constexpr std::size_t kTokenByteCount = 67;
struct TokenBytes {
  std::array<char, kTokenByteCount> bytes{};
  std::size_t count = 0;
  std::array<std::uint8_t, 256> rank{};
  constexpr TokenBytes() {
    for (int c = 0; c < 128; ++c) {
      if (!kTokenClass.contains(static_cast<unsigned char>(c)) && c != '=') continue;
      rank[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(count);
      bytes[count++] = static_cast<char>(c);
    }
  }
};
constexpr TokenBytes kTokenBytes;
static_assert(kTokenBytes.count == kTokenByteCount);

bool in_class(std::string_view text, std::size_t at) {
  return kTokenClass.contains(static_cast<unsigned char>(text[at]));
}

// The first position at or after `from` where kShortestToken class bytes follow, or npos.
std::size_t next_token_start(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (text.size() - at >= kShortestToken) {
    const std::size_t last = at + kShortestToken - 1;
    std::size_t start = last + 1;
    while (start > at && in_class(text, start - 1)) --start;
    if (start == at) return at;
    at = start;  // every window up to here holds the byte before `start`
  }
  return std::string_view::npos;
}

// Whether the token qualifies, and its entropy when it does.
bool eligible(std::string_view token, std::size_t min_length, double& entropy) {
  if (token.size() < min_length) return false;
  std::array<std::uint32_t, kTokenByteCount> counts{};
  for (const char c : token) ++counts[kTokenBytes.rank[static_cast<unsigned char>(c)]];
  const auto count_of = [&](char c) {
    return counts[kTokenBytes.rank[static_cast<unsigned char>(c)]];
  };
  if (count_of('_') + count_of('-') >= 2) return false;
  bool digit_or_upper = false;
  for (std::size_t i = 0; i < kTokenBytes.count && !digit_or_upper; ++i) {
    const char c = kTokenBytes.bytes[i];
    digit_or_upper = counts[i] != 0 && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'));
  }
  if (!digit_or_upper) return false;
  double sum = 0.0;
  for (std::size_t i = 0; i < kTokenBytes.count; ++i) {
    if (counts[i] == 0) continue;
    const double p = static_cast<double>(counts[i]) / static_cast<double>(token.size());
    sum += p * std::log2(p);
  }
  entropy = -sum;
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
  detect_entropy(settings, text, output.candidates);
  return output;
}

void detect_entropy(const EntropySettings& settings, std::string_view text,
                    std::vector<Candidate>& out) {
  for (std::size_t start = next_token_start(text, 0); start != std::string_view::npos;) {
    std::size_t end = kTokenClass.run(text, start).end;
    for (int equals = 0; equals < 2 && end < text.size() && text[end] == '='; ++equals) ++end;
    const std::string_view token = text.substr(start, end - start);
    double entropy = 0.0;
    if (eligible(token, settings.min_length, entropy) && entropy > settings.threshold) {
      out.push_back({entropy_name(), KindTag::kHighEntropy, start, end,
                     confidence_for(entropy, settings.threshold)});
    }
    start = next_token_start(text, end);
  }
}

}  // namespace tavel
