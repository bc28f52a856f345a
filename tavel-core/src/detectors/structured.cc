#include "detectors/structured.h"

#include <algorithm>
#include <array>
#include <string>

#include "detectors/patterns/net.h"
#include "detectors/patterns/pattern_bytes.h"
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

// The matches of one pattern, each search made from the pattern's next start.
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

// Bytes that end the text of a URL, as the URL pattern's class has it (with all white space).
bool ends_url(char c) { return is_one_of<kUrlStopBytes>(c); }

// When `start` opens the authority of a URL that the pattern detector analyses and that authority
// holds user information (scheme://user:password@host), the position after its last '@'; npos
// otherwise. The URL needs "://" right before `start`, a scheme before that (a letter and 1 to 20
// letters, digits, '+', '.' or '-'), and no earlier "://" in its text: the URL pattern reads only
// the first. The authority ends at its first '/', '?' or '#'. In doubt the answer is npos:
// non-ASCII bytes count as URL text going back, and an invalid or white-space character ends it
// going forth.
std::size_t url_user_information_end(std::string_view text, std::size_t start) {
  if (start < 3 || text.substr(start - 3, 3) != "://") return std::string_view::npos;
  const std::size_t colon = start - 3;
  std::size_t scheme = colon;
  while (scheme > 0 && colon - scheme < kLongestScheme &&
         is_one_of<kSchemeBytes>(text[scheme - 1])) {
    --scheme;
  }
  while (scheme + 2 <= colon && !is_one_of<kLetterBytes>(text[scheme])) ++scheme;
  if (scheme + 2 > colon) return std::string_view::npos;
  for (std::size_t at = scheme; at > 0 && !ends_url(text[at - 1]);) {
    if (text.substr(--at, 3) == "://") return std::string_view::npos;
  }
  std::size_t user_information_end = std::string_view::npos;
  for (std::size_t at = start; at < text.size();) {
    const char c = text[at];
    if (c == '/' || c == '?' || c == '#' || ends_url(c)) break;
    std::size_t length = 1;
    if (static_cast<unsigned char>(c) >= 0x80) {
      const char32_t decoded = decode_utf8(text, at, &length);
      if (length == 1 || is_unicode_white_space(decoded)) break;
    }
    if (c == '@') user_information_end = at + 1;
    at += length;
  }
  return user_information_end;
}

// A password or user name that opens with a quote runs to its closing quote on the same line,
// blanks and the bare value's end characters included; the match then ends after that quote.
// Without one the value ends as a bare value does. These are exactly the values that a pattern
// alternative per quote would find, without the capture groups that slowed every match.
Span quoted_value(std::string_view text, Span value, std::size_t& match_end) {
  const char quote = value.start > 0 ? text[value.start - 1] : '\0';
  if (quote != '"' && quote != '\'') return value;
  const std::size_t close = text.find_first_of(quote == '"' ? "\"\r\n" : "'\r\n", value.start);
  if (close == std::string_view::npos || text[close] != quote) return value;
  match_end = std::max(match_end, close + 1);
  return {value.start, close};
}

// A value that is only the second character of ':=' or '=>' written right after the first: the
// separator took its first character alone because no value followed the operator.
bool is_operator_half(std::string_view text, Span value) {
  if (value.end - value.start != 1 || value.start == 0) return false;
  const char first = text[value.start - 1];
  const char second = text[value.start];
  return (first == ':' && second == '=') || (first == '=' && second == '>');
}

// The value of each successive match of a key or option pattern that is an assignment, through
// `visit(value, key_start)` with where the match's key starts: capture group 1, carried on to its
// closing quote when `quoted_values`, unless it is a template or half an operator. A key that opens
// a URL's user information is no assignment: the URL's own user, password and host candidates
// stand, and the search goes on after that user information.
template <typename Visitor>
void for_each_key_value(StructuredPattern pattern, const StructuredStarts& starts,
                        bool quoted_values, Visitor&& visit) {
  const std::string_view text = starts.text();
  for_each_structured_match(pattern, starts, true, [&](const PatternMatch& match) {
    if (const std::size_t resume = url_user_information_end(text, match.whole.start);
        resume != std::string_view::npos) {
      return resume;
    }
    std::size_t match_end = match.whole.end;
    if (!match.groups[0]) return match_end;
    const Span value =
        quoted_values ? quoted_value(text, *match.groups[0], match_end) : *match.groups[0];
    if (!is_template_value(slice(text, value)) && !is_operator_half(text, value)) {
      visit(value, match.whole.start);
    }
    return match_end;
  });
}

// "localhost:5433", "cache-host:6379": a host key word that only ends a longer word, with a port
// right after its ':', is a host and its port, not an assignment, and a port is never a host. The
// key word alone (host:5432) still assigns.
bool is_port_after_host_word(std::string_view text, std::size_t key_start, Span value) {
  if (value.start < key_start + 2 || text[value.start - 1] != ':' ||
      !is_one_of<kLetterBytes>(text[value.start - 2])) {
    return false;
  }
  if (is_key_name(kHostKey, text.substr(key_start, value.start - 1 - key_start))) return false;
  const std::string_view host = slice(text, value).substr(0, slice(text, value).find(':'));
  return !host.empty() && std::all_of(host.begin(), host.end(), is_one_of<kDigitBytes>);
}

void scan_host_keys(const StructuredStarts& starts, std::vector<Candidate>& out) {
  const std::string_view text = starts.text();
  for_each_key_value(kHostKey, starts, false, [&](Span value, std::size_t key_start) {
    if (is_port_after_host_word(text, key_start, value)) return;
    url_authority_candidates(slice(text, value), value.start, out);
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
  const bool quoted_values = pattern == kPasswordKey || pattern == kUsernameKey;
  for_each_key_value(pattern, starts, quoted_values, [&](Span value, std::size_t) {
    out.push_back({label, kind, value.start, value.end, confidence});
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
