// Three of the key patterns share a key prefix, so that db_password or spring.datasource.username
// match through their last word, and a value suffix that allows white space (line breaks
// included) around the ':' or '='. No pattern requires a word boundary: a key word may end a
// longer word (OLDPWD=, superuser:).
#include "detectors/structured.h"

#include <algorithm>
#include <array>
#include <string>

#include "detectors/patterns/net.h"
#include "detectors/patterns/pattern_rule.h"
#include "detectors/rule_prefilter.h"
#include "tavel/text.h"

namespace tavel {
namespace {

constexpr std::string_view kKeyPrefix = "(?i)[a-z0-9_.\\-]*";
constexpr std::string_view kValueSuffix = R"(\s*[:=]\s*["']?([^\s;,&"'#\}]+)["']?)";
constexpr std::string_view kHostValueSuffix = R"(\s*[:=]\s*["']?([^\s;,&"'#\}/]+)["']?)";

std::string key_pattern(std::string_view key_words, std::string_view suffix) {
  return std::string(kKeyPrefix) + std::string(key_words) + std::string(suffix);
}

// The five patterns, in the order the detector runs them.
enum PatternIndex : std::size_t {
  kPasswordKey,
  kCliPassword,
  kUsernameKey,
  kHostKey,
  kJdbc,
  kPatternCount
};

constexpr std::array<std::string_view, kPatternCount> kPatternNames = {
    "password_key_regex", "cli_password_regex", "username_key_regex", "host_key_regex",
    "jdbc_regex"};

std::array<std::string, kPatternCount> pattern_texts() {
  return {
      key_pattern("(?:password|passwd|passphrase|pwd|requirepass|mot_de_passe|motdepasse|mdp)",
                  kValueSuffix),
      R"((?i)--(?:requirepass|password|passwd|pwd|auth-token|api-key)[= ]+["']?([^\s"';]+)["']?)",
      key_pattern(R"((?:username|user[_\-. ]?name|user[_\-. ]?id|userid|utilisateur|user|uid))",
                  kValueSuffix),
      key_pattern(R"((?:hostname|host|server|serveur|data[_\- ]?source))", kHostValueSuffix),
      R"((?i)jdbc:[a-z0-9]+:(//)?[^\s\n\r]+)",
  };
}

// Compiled once; the prefilter spares the scans of patterns that match nowhere in a text.
class StructuredPatterns {
 public:
  StructuredPatterns() {
    const std::array<std::string, kPatternCount> texts = pattern_texts();
    std::vector<std::string> re2_texts;
    for (std::size_t i = 0; i < kPatternCount; ++i) {
      patterns_[i] = std::make_unique<const Pattern>(texts[i]);
      require_compiled(*patterns_[i], kPatternNames[i]);
      re2_texts.push_back(translate_pattern(texts[i]).re2_text);
    }
    prefilter_ = std::make_unique<const RulePrefilter>(re2_texts);
  }

  const Pattern& operator[](PatternIndex index) const { return *patterns_[index]; }
  std::vector<bool> may_match(std::string_view text) const { return prefilter_->may_match(text); }

 private:
  std::array<std::unique_ptr<const Pattern>, kPatternCount> patterns_;
  std::unique_ptr<const RulePrefilter> prefilter_;
};

const StructuredPatterns& patterns() {
  static const StructuredPatterns compiled;
  return compiled;
}

constexpr std::array<std::string_view, 12> kPlaceholderWords = {
    "nil",    "xxx",    "null",     "none",     "todo",     "empty",
    "secret", "masked", "changeme", "password", "redacted", "yourpassword"};

std::string_view slice(std::string_view text, Span span) {
  return text.substr(span.start, span.end - span.start);
}

void scan_host_keys(std::string_view text, std::vector<Candidate>& out) {
  patterns()[kHostKey].for_each_match(text, true, [&](const PatternMatch& match) {
    const std::optional<Span>& value = match.groups[0];
    if (!value || is_template_value(slice(text, *value))) return;
    url_authority_candidates(slice(text, *value), value->start, out);
  });
}

// Only URLs whose host follows an '@' without a "//" authority (jdbc:oracle:thin:@host:1521:SID);
// an authority after "//" is the URL pattern's business.
void scan_jdbc_urls(std::string_view text, std::vector<Candidate>& out) {
  patterns()[kJdbc].for_each_match(text, false, [&](const PatternMatch& match) {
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
  const StructuredPatterns& p = patterns();
  const std::vector<bool> may_match = p.may_match(text);
  if (may_match[kPasswordKey]) {
    scan_key_value(text, p[kPasswordKey], KindTag::kPassword, "password", 1.0f, output.candidates);
  }
  if (may_match[kCliPassword]) {
    scan_key_value(text, p[kCliPassword], KindTag::kPassword, "cli_option", 1.0f,
                   output.candidates);
  }
  if (may_match[kUsernameKey]) {
    scan_key_value(text, p[kUsernameKey], KindTag::kUsername, "username", 0.8f, output.candidates);
  }
  if (may_match[kHostKey]) scan_host_keys(text, output.candidates);
  if (may_match[kJdbc]) scan_jdbc_urls(text, output.candidates);
  return output;
}

void scan_key_value(std::string_view text, const Pattern& pattern, const EntityKind& kind,
                    std::string_view name, float confidence, std::vector<Candidate>& out) {
  const std::string label = "structured:" + std::string(name);
  pattern.for_each_match(text, true, [&](const PatternMatch& match) {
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
