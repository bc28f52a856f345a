// Hand-written searches for the pattern detector's fixed-shape patterns. Walking every pattern's
// matches through RE2 costs a forward and a reverse DFA run per attempt, and on technical text
// the patterns' literals ('.', ':', '-') are everywhere; these searches read the bytes once and
// reproduce the pattern's own leftmost-first, non-overlapping matches exactly.
//
// Each pattern's classes are ASCII except `\d` (any Nd digit, several bytes in UTF-8). Where a
// decision would depend on whether a non-ASCII character is such a digit, the search hands over
// to the pattern itself, from a position before which it has proved that no match starts.
#pragma once

#include <cstddef>
#include <string_view>

#include "regex_dialect.h"

namespace tavel {

// Sets `match` to the first match of `pattern` that starts at or after `pos` and returns true, or
// returns false when there is none: exactly what `pattern.next_match` finds, for a pattern that
// never matches the empty string. `pattern` is asked only where the bytes cannot decide.
using MatchScanner = bool (*)(const Pattern& pattern, std::string_view text, std::size_t pos,
                              Span& match);

// `[a-zA-Z][a-zA-Z0-9+.\-]{1,20}://[^\s<>"'`\\^{}|]+`
bool scan_url(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);
// `\d{1,3}(?:\.\d{1,3}){3}/\d{1,2}`
bool scan_cidr4(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);
// `[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}/\d{1,3}`
bool scan_cidr6(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);
// `\d{1,3}(?:\.\d{1,3}){3}`
bool scan_ipv4(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);
// `[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}`
bool scan_ipv6(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);
// `[A-Za-z0-9._%+\-]+@` followed by a domain name as below.
bool scan_email(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);
// Two or more labels `[A-Za-z0-9](?:[A-Za-z0-9\-]{0,61}[A-Za-z0-9])?` joined by '.'.
bool scan_domain(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);
// `[0-9A-Fa-f]{2}(?:[:-][0-9A-Fa-f]{2}){5}`
bool scan_mac(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);
// `[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}`
bool scan_uuid(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);

// `0[1-9](?:[ .\-]?\d{2}){4}`
bool scan_phone_fr(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);
// `/(?:home|Users)/([A-Za-z0-9._\-]+)`
bool scan_home_path(const Pattern& pattern, std::string_view text, std::size_t pos, Span& match);
// The capture group of a home path match: the user name after the match's second '/'.
Span home_path_user(std::string_view text, Span match);

}  // namespace tavel
