#include "detectors/secrets.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "detectors/secret_words.h"
#include "detectors/started_search.h"
#include "tavel/text.h"

namespace tavel {

namespace embedded {
extern const std::string_view secrets_toml;
}

namespace {

constexpr std::string_view kRuleFileName = "secrets.toml";

CoreError invalid_rule(std::string message) {
  return CoreError::invalid_rule(std::string(kRuleFileName), std::move(message));
}

// The successive matches of a rule through its scanner: each search starts at the scanner's next
// start, and scanned patterns never match empty text.
template <typename Report>
void scan_rule(const SecretRule& rule, const ScannedText& scanned_text, Report&& report) {
  const RuleScanner& scanner = *rule.scanner;
  const std::string_view text = scanned_text.text();
  const auto next_start = [&](std::string_view, std::size_t from) {
    return scanner.next_start(scanned_text, from);
  };
  if (!scanner.decides()) {
    const bool with_groups = rule.group > 0;
    for_each_match_from(*rule.pattern, text, with_groups, next_start, [&](const PatternMatch& m) {
      report(with_groups ? m.groups[rule.group - 1] : std::optional<Span>(m.whole));
    });
    return;
  }
  ScannedMatch scanned;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    const std::size_t start = next_start(text, pos);
    if (start == std::string_view::npos) return;
    scanned.resume = start + 1;
    if (!scanner.match_at(text, start, scanned)) {
      pos = scanned.resume;
      continue;
    }
    report(std::optional<Span>(scanned.reported));
    pos = scanned.whole.end;
  }
}

}  // namespace

Result<SecretRuleSet, CoreError> compile_secret_rules(std::string_view toml_text,
                                                      RuleScanners scanners) {
  auto specs = read_rule_file(toml_text);
  if (!specs) return fail(invalid_rule(std::move(specs.error())));
  return compile_rule_specs(std::move(specs.value()), scanners);
}

Result<SecretRuleSet, CoreError> compile_rule_specs(std::vector<RuleSpec> specs,
                                                    RuleScanners scanners) {
  SecretRuleSet set;
  std::vector<std::string> re2_texts;
  for (RuleSpec& spec : specs) {
    auto pattern = std::make_unique<const Pattern>(spec.pattern);
    if (!pattern->ok()) return fail(invalid_rule("règle " + spec.id + " : " + pattern->error()));
    const std::size_t group = spec.group.value_or(0);
    if (group > static_cast<std::size_t>(pattern->group_count())) {
      return fail(
          invalid_rule("règle " + spec.id + " : groupe " + std::to_string(group) + " inexistant"));
    }
    const RuleScanner* scanner = find_rule_scanner(scanners, spec.pattern, group);
    if (scanner == nullptr) re2_texts.push_back(translate_pattern(spec.pattern).re2_text);
    const bool word_local = is_word_local_pattern(spec.pattern);
    std::string label = "secret:" + spec.id;
    EntityKind entity_kind = EntityKind::secret(ascii_upper(spec.kind));
    set.rules.push_back({std::move(spec.id), std::move(spec.kind), std::move(pattern), group,
                         spec.confidence.value_or(1.0f), scanner, word_local, std::move(label),
                         std::move(entity_kind)});
  }
  // The verification tells a rule's candidates by their label: a shared id names no one rule.
  for (SecretRule& rule : set.rules) {
    const auto same_id = [&rule](const SecretRule& other) { return other.id == rule.id; };
    rule.word_local =
        rule.word_local && std::count_if(set.rules.begin(), set.rules.end(), same_id) == 1;
  }
  if (!re2_texts.empty()) set.prefilter = std::make_unique<const RulePrefilter>(re2_texts);
  return set;
}

Result<SecretRuleSet, CoreError> load_secret_rules() {
  return compile_secret_rules(embedded::secrets_toml);
}

const SecretRuleSet& force_secret_rules() {
  static const SecretRuleSet rules = [] {
    auto loaded = load_secret_rules();
    if (!loaded) {
      const std::string message =
          "les règles embarquées doivent être valides: " + core_error_diagnostic(loaded.error()) +
          "\n";
      std::fputs(message.c_str(), stderr);
      std::abort();
    }
    return std::move(loaded.value());
  }();
  return rules;
}

std::string_view secrets_name() { return "secrets"; }

namespace {

template <typename Selected>
void detect_secrets_of(const SecretRuleSet& set, std::string_view text, Selected&& selected,
                       std::vector<Candidate>& out) {
  // One flag per rule without a scanner, in rule order.
  const std::vector<bool> may_match =
      set.prefilter ? set.prefilter->may_match(text) : std::vector<bool>(set.rules.size(), true);
  std::size_t unscanned = 0;
  const ScannedText scanned_text(text);
  for (std::size_t index = 0; index < set.rules.size(); ++index) {
    const SecretRule& rule = set.rules[index];
    if (rule.scanner == nullptr && !may_match[unscanned++]) continue;
    if (!selected(index)) continue;
    const auto report = [&](const std::optional<Span>& span) {
      if (!span || span->end <= span->start) return;
      out.push_back({rule.label, rule.entity_kind, span->start, span->end, rule.confidence});
    };
    if (rule.scanner != nullptr) {
      scan_rule(rule, scanned_text, report);
    } else {
      const bool with_groups = rule.group > 0;
      rule.pattern->for_each_match(text, with_groups, [&](const PatternMatch& match) {
        report(with_groups ? match.groups[rule.group - 1] : match.whole);
      });
    }
  }
}

bool every_rule(std::size_t) { return true; }

}  // namespace

DetectorOutput detect_secrets(const SecretRuleSet& set, std::string_view text) {
  DetectorOutput output;
  detect_secrets_of(set, text, every_rule, output.candidates);
  return output;
}

void detect_secrets(const SecretRuleSet& set, std::string_view text, std::vector<Candidate>& out) {
  detect_secrets_of(set, text, every_rule, out);
}

DetectorOutput detect_selected_secrets(const SecretRuleSet& set, std::string_view text,
                                       const std::vector<bool>& selected) {
  DetectorOutput output;
  detect_secrets_of(
      set, text, [&selected](std::size_t index) { return selected[index]; }, output.candidates);
  return output;
}

}  // namespace tavel
