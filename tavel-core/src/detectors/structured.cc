#include "detectors/structured.h"

#include <algorithm>
#include <array>
#include <string>

#include "detectors/patterns/net.h"
#include "detectors/patterns/pattern_rule.h"
#include "detectors/started_search.h"
#include "detectors/structured_patterns.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// Compiled once.
class StructuredPatterns {
 public:
  StructuredPatterns() {
    for (std::size_t i = 0; i < kStructuredPatternCount; ++i) {
      patterns_[i] = std::make_unique<const Pattern>(
          structured_pattern_text(static_cast<StructuredPattern>(i)));
      require_compiled(*patterns_[i], kStructuredPatternNames[i]);
    }
  }

  const Pattern& operator[](StructuredPattern index) const { return *patterns_[index]; }

 private:
  std::array<std::unique_ptr<const Pattern>, kStructuredPatternCount> patterns_;
};

const StructuredPatterns& patterns() {
  static const StructuredPatterns compiled;
  return compiled;
}

// The matches of one pattern, each search skipping to where its next match can start.
template <typename Visitor>
void for_each_structured_match(StructuredPattern pattern, const StructuredStarts& starts,
                               bool with_groups, Visitor&& visit) {
  const auto next_start = [&](std::string_view, std::size_t from) {
    return starts.next(pattern, from);
  };
  for_each_match_from(patterns()[pattern], starts.text(), with_groups, next_start, visit);
}

constexpr std::array<std::string_view, 12> kPlaceholderWords = {
    "nil",    "xxx",    "null",     "none",     "todo",     "empty",
    "secret", "masked", "changeme", "password", "redacted", "yourpassword"};

std::string_view slice(std::string_view text, Span span) {
  return text.substr(span.start, span.end - span.start);
}

void scan_host_keys(const StructuredStarts& starts, std::vector<Candidate>& out) {
  const std::string_view text = starts.text();
  for_each_structured_match(kHostKey, starts, true, [&](const PatternMatch& match) {
    const std::optional<Span>& value = match.groups[0];
    if (!value || is_template_value(slice(text, *value))) return;
    url_authority_candidates(slice(text, *value), value->start, out);
  });
}

// Only URLs whose host follows an '@' without a "//" authority (jdbc:oracle:thin:@host:1521:SID);
// an authority after "//" is the URL pattern's business.
void scan_jdbc_urls(const StructuredStarts& starts, std::vector<Candidate>& out) {
  const std::string_view text = starts.text();
  for_each_structured_match(kJdbc, starts, false, [&](const PatternMatch& match) {
    const std::string_view url = slice(text, match.whole);
    const std::size_t at = url.find('@');
    if (at == std::string_view::npos || url.substr(0, at).find("//") != std::string_view::npos) {
      return;
    }
    std::string_view authority = url.substr(at + 1);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    const std::string_view host = authority.substr(0, authority.find(':'));
    if (host.empty()) return;
    url_authority_candidates(host, match.whole.start + at + 1, out);
  });
}

}  // namespace

std::string_view structured_name() { return "structured"; }

DetectorOutput detect_structured(std::string_view text) {
  DetectorOutput output;
  detect_structured(text, output.candidates);
  return output;
}

void detect_structured(std::string_view text, std::vector<Candidate>& out) {
  const StructuredStarts starts(text);
  scan_key_value(starts, kPasswordKey, KindTag::kPassword, "structured:password", 1.0f, out);
  scan_key_value(starts, kCliPassword, KindTag::kPassword, "structured:cli_option", 1.0f, out);
  scan_key_value(starts, kUsernameKey, KindTag::kUsername, "structured:username", 0.8f, out);
  scan_host_keys(starts, out);
  scan_jdbc_urls(starts, out);
}

void scan_key_value(const StructuredStarts& starts, StructuredPattern pattern,
                    const EntityKind& kind, std::string_view label, float confidence,
                    std::vector<Candidate>& out) {
  const std::string_view text = starts.text();
  for_each_structured_match(pattern, starts, true, [&](const PatternMatch& match) {
    const std::optional<Span>& value = match.groups[0];
    if (!value || is_template_value(slice(text, *value))) return;
    out.push_back({label, kind, value->start, value->end, confidence});
  });
}

bool is_template_value(std::string_view value) {
  const std::string_view trimmed = trim_unicode_white_space(value);
  if (trimmed.empty()) return true;
  for (const std::string_view opening : {"${", "$(", "%(", "{{"}) {
    if (trimmed.starts_with(opening)) return true;
  }
  if (trimmed.front() == '$' || trimmed.front() == '<') return true;
  if (trimmed.find_first_not_of("*-.") == std::string_view::npos) return true;
  const std::string lower = ascii_lower(trimmed);
  return std::find(kPlaceholderWords.begin(), kPlaceholderWords.end(), lower) !=
         kPlaceholderWords.end();
}

}  // namespace tavel
