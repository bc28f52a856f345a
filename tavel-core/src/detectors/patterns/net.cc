// Network patterns. The URL pattern runs first and records each URL's authority span: the e-mail
// pattern drops matches that overlap one (user@host inside a URL is the URL's user information,
// already proposed by the authority parser). Matches come left to right without overlap, and so
// do the authority spans, so one forward cursor replaces a scan of the whole span list per e-mail.
#include "detectors/patterns/net.h"

#include <algorithm>

#include "detectors/patterns/net_rules.h"
#include "detectors/patterns/pattern_rule.h"
#include "detectors/patterns/psl.h"
#include "regex_dialect.h"
#include "tavel/ip_address.h"
#include "tavel/text.h"

namespace tavel {
namespace {

constexpr std::string_view kUserinfoLabel = "regex:url_userinfo";
constexpr std::string_view kHostLabel = "regex:url_host";
constexpr std::size_t kMaxIpv4Length = 15;

struct NetRules {
  NetRules() { require_compiled(url, "url"); }

  Pattern url{kUrlPattern, kUrlHint};
  CompiledRule cidr4{kCidr4};
  CompiledRule cidr6{kCidr6};
  CompiledRule ipv4{kIpv4};
  CompiledRule ipv6{kIpv6};
  CompiledRule email{kEmail};
  CompiledRule domain{kDomain};
  CompiledRule mac{kMac};
};

const NetRules& net_rules() {
  static const NetRules rules;
  return rules;
}

bool is_strict_ipv4(std::string_view text) {
  return text.size() <= kMaxIpv4Length && parse_ipv4(text).has_value();
}

// ASCII digits only, so a prefix in another script's digits is refused.
bool is_prefix_at_most(std::string_view digits, unsigned max) {
  if (digits.empty()) return false;
  unsigned value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value <= max;
}

std::string_view last_label(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

bool is_cidr4(std::string_view text, Span span) {
  const std::string_view match = span_text(text, span);
  const std::size_t slash = match.find('/');
  return is_strict_ipv4(match.substr(0, slash)) && is_prefix_at_most(match.substr(slash + 1), 32) &&
         !touches_number(text, span.start, span.end);
}

bool is_cidr6(std::string_view text, Span span) {
  const std::string_view match = span_text(text, span);
  const std::size_t slash = match.find('/');
  return parse_ipv6(match.substr(0, slash)).has_value() &&
         is_prefix_at_most(match.substr(slash + 1), 128);
}

bool is_domain(std::string_view text, Span span) {
  const std::string_view match = span_text(text, span);
  const std::string_view tld = last_label(match);
  if (!is_known_tld(tld)) return false;
  // A host inside a URL is the URL pattern's; a dotted name inside a path is no domain.
  if (span.start > 0 && (text[span.start - 1] == '/' || text[span.start - 1] == '\\')) {
    return false;
  }
  const bool two_labels = std::count(match.begin(), match.end(), '.') == 1;
  return !(two_labels && is_file_extension(tld));
}

bool is_ipv4(std::string_view text, Span span) {
  return is_strict_ipv4(span_text(text, span)) && !touches_number(text, span.start, span.end);
}

bool is_ipv6(std::string_view text, Span span) {
  return parse_ipv6(span_text(text, span)).has_value();
}

bool has_known_email_tld(std::string_view text, Span span) {
  const std::string_view match = span_text(text, span);
  return is_known_tld(last_label(match.substr(match.find('@') + 1)));
}

bool is_single_label_host(std::string_view host) {
  if (host.size() < 3 || host.front() == '-' || host.back() == '-') return false;
  bool digit_or_dash = false;
  for (const char c : host) {
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!digit && !letter && c != '-') return false;
    digit_or_dash = digit_or_dash || digit || c == '-';
  }
  return digit_or_dash;
}

void userinfo_candidates(std::string_view userinfo, std::size_t base, std::vector<Candidate>& out) {
  const std::size_t colon = userinfo.find(':');
  const std::string_view user = userinfo.substr(0, colon);
  if (!user.empty()) {
    add_pattern_candidate(kUserinfoLabel, KindTag::kUsername, 0.95f, {base, base + user.size()},
                          out);
  }
  if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
    add_pattern_candidate(kUserinfoLabel, KindTag::kPassword, 1.0f,
                          {base + colon + 1, base + userinfo.size()}, out);
  }
}

void host_candidates(std::string_view host_part, std::size_t base, std::vector<Candidate>& out) {
  if (host_part.starts_with('[')) {
    const std::size_t close = host_part.find(']');
    if (close != std::string_view::npos && parse_ipv6(host_part.substr(1, close - 1))) {
      add_pattern_candidate(kHostLabel, KindTag::kIpv6, 1.0f, {base + 1, base + close}, out);
    }
    return;
  }
  const std::string_view host = host_part.substr(0, host_part.find(':'));
  const Span span{base, base + host.size()};
  if (host.empty()) return;
  if (is_strict_ipv4(host)) {
    add_pattern_candidate(kHostLabel, KindTag::kIpv4, 1.0f, span, out);
  } else if (host.find('.') != std::string_view::npos) {
    if (is_known_tld(last_label(host))) {
      add_pattern_candidate(kHostLabel, KindTag::kDomain, 1.0f, span, out);
    }
  } else if (is_single_label_host(host)) {
    add_pattern_candidate(kHostLabel, KindTag::kHostname, 0.9f, span, out);
  }
}

// The kinds the URL pattern proposes, and EMAIL, whose matches its authority spans decide.
const KindSet kUrlKinds =
    kind_set({KindTag::kUsername, KindTag::kPassword, KindTag::kIpv4, KindTag::kIpv6,
              KindTag::kDomain, KindTag::kHostname, KindTag::kEmail});

// Proposes the parts of each URL's authority and returns the authority spans, left to right.
std::vector<Span> scan_urls(const Pattern& url, const ScanText& scan, std::vector<Candidate>& out) {
  const std::string_view text = scan.text();
  std::vector<Span> authorities;
  for_each_scanned_match(url, scan_url, scan, [&](Span match) {
    const std::string_view matched = span_text(text, match);
    const std::size_t start = match.start + matched.find("://") + 3;
    const std::string_view rest = text.substr(start, match.end - start);
    const std::size_t length = std::min(rest.find_first_of("#/?"), rest.size());
    authorities.push_back({start, start + length});
    url_authority_candidates(rest.substr(0, length), start, out);
  });
  return authorities;
}

// Answers, for matches given left to right, whether a match overlaps an authority span.
class AuthorityOverlap {
 public:
  explicit AuthorityOverlap(const std::vector<Span>& spans) : spans_(spans) {}

  bool overlaps(Span match) {
    // Spans ending at or before this match's start cannot overlap it or any later match.
    while (next_ < spans_.size() && spans_[next_].end <= match.start) ++next_;
    for (std::size_t k = next_; k < spans_.size() && spans_[k].start < match.end; ++k) {
      if (match.start < spans_[k].end) return true;
    }
    return false;
  }

 private:
  const std::vector<Span>& spans_;
  std::size_t next_ = 0;
};

}  // namespace

void url_authority_candidates(std::string_view authority, std::size_t base_offset,
                              std::vector<Candidate>& out) {
  std::size_t host_start = 0;
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    userinfo_candidates(authority.substr(0, at), base_offset, out);
    host_start = at + 1;
  }
  host_candidates(authority.substr(host_start), base_offset + host_start, out);
}

void detect_network(const ScanText& scan, const KindSet& kinds, std::vector<Candidate>& out) {
  const NetRules& rules = net_rules();
  const std::vector<Span> authorities =
      (kinds & kUrlKinds).any() ? scan_urls(rules.url, scan, out) : std::vector<Span>{};
  collect_matches(rules.cidr4, scan, kinds, is_cidr4, out);
  collect_matches(rules.cidr6, scan, kinds, is_cidr6, out);
  collect_matches(rules.ipv4, scan, kinds, is_ipv4, out);
  collect_matches(rules.ipv6, scan, kinds, is_ipv6, out);
  AuthorityOverlap authority_overlap(authorities);
  const auto is_email = [&](std::string_view t, Span m) {
    return !authority_overlap.overlaps(m) && has_known_email_tld(t, m);
  };
  collect_matches(rules.email, scan, kinds, is_email, out);
  collect_matches(rules.domain, scan, kinds, is_domain, out);
  collect_matches(rules.mac, scan, kinds, accept_any, out);
}

}  // namespace tavel
