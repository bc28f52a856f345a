/*
 * Finds identity values in scanned text by running five compiled rules, built once on first use
 * and shared afterwards, each skipped when its kind is not requested. UUIDs and French phone
 * numbers are kept as matched, and international numbers must hold 8 to 15 ASCII digits. For
 * home-directory paths only the user-name part is proposed, and names on the embedded generic
 * account list are dropped.
 */
#include "detectors/patterns/ident.h"

#include <algorithm>

#include "detectors/patterns/ident_rules.h"
#include "detectors/patterns/name_list.h"
#include "detectors/patterns/pattern_rule.h"

namespace tavel {
namespace embedded {
extern const std::string_view generic_account_list;
}  // namespace embedded

namespace {

constexpr std::size_t kMinPhoneDigits = 8;
constexpr std::size_t kMaxPhoneDigits = 15;

struct IdentRules {
  CompiledRule uuid{kUuid};
  CompiledRule phone_fr{kPhoneFr};
  CompiledRule phone_e164{kPhoneE164};
  CompiledRule path_user_unix{kPathUserUnix};
  CompiledRule path_user_windows{kPathUserWindows};
};

// Built on the first call; C++ guards the initialization of a function-local static, so concurrent
// first calls still construct the rules once.
const IdentRules& ident_rules() {
  static const IdentRules rules;
  return rules;
}

// Only ASCII digits count: a number written in another script's digits is dropped.
bool has_e164_digit_count(std::string_view text, Span span) {
  const std::string_view match = span_text(text, span);
  const auto digits = static_cast<std::size_t>(
      std::count_if(match.begin(), match.end(), [](char c) { return c >= '0' && c <= '9'; }));
  // Separators and the leading '+' are not counted: "+33 1 23 45 67 89" holds 11 digits and
  // passes, while "+1 234 56" holds 6 and is dropped.
  return digits >= kMinPhoneDigits && digits <= kMaxPhoneDigits;
}

void add_path_user(const PatternRule& rule, std::string_view text, Span user,
                   std::vector<Candidate>& out) {
  if (is_generic_account(span_text(text, user))) return;
  add_pattern_candidate(rule.label, rule.kind, rule.confidence, user, out);
}

void collect_home_path_users(const CompiledRule& compiled, const ScanText& scan,
                             const KindSet& kinds, std::vector<Candidate>& out) {
  const PatternRule& rule = compiled.rule();
  // A kind that is not requested skips the whole match pass, not just its candidates.
  if (!kinds[static_cast<std::size_t>(rule.kind)]) return;
  const std::string_view text = scan.text();
  for_each_rule_match(compiled, scan, [&](Span match) {
    add_path_user(rule, text, home_path_user(text, match), out);
  });
}

void collect_windows_path_users(const CompiledRule& compiled, std::string_view text,
                                const KindSet& kinds, std::vector<Candidate>& out) {
  const PatternRule& rule = compiled.rule();
  if (!kinds[static_cast<std::size_t>(rule.kind)]) return;
  compiled.pattern().for_each_match(text, true, [&](const PatternMatch& match) {
    // The first capture is the user name; a match in which it took no part proposes nothing.
    if (match.groups[0]) add_path_user(rule, text, *match.groups[0], out);
  });
}

}  // namespace

bool is_generic_account(std::string_view name) {
  // Read by lines rather than words because a listed name may hold a space. The set views into the
  // embedded text, which lives for the whole process.
  static const NameSet accounts = make_name_set(list_lines(embedded::generic_account_list));
  return !name.empty() && contains_ascii_lower(accounts, name);
}

void detect_identities(const ScanText& scan, const KindSet& kinds, std::vector<Candidate>& out) {
  const IdentRules& rules = ident_rules();
  collect_matches(rules.uuid, scan, kinds, accept_any, out);
  collect_matches(rules.phone_fr, scan, kinds, accept_any, out);
  collect_matches(rules.phone_e164, scan, kinds, has_e164_digit_count, out);
  collect_home_path_users(rules.path_user_unix, scan, kinds, out);
  collect_windows_path_users(rules.path_user_windows, scan.text(), kinds, out);
}

}  // namespace tavel
