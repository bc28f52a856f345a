// The secrets detector: access keys and tokens of known vendors, JSON Web Tokens, PEM private
// keys, authorization-header credentials and generic API-key assignments, found by the ordered
// rules of the embedded rule file secrets.toml (kept beside this file).
//
// Each rule is a pattern of the engine's dialect with an id, a secret kind, the capture group
// whose span is reported (0 for the whole match) and a confidence. Candidates carry the label
// "secret:<id>" and the kind SECRET_<KIND>. The file is the rules' only definition: what the
// engine needs to know of a rule beyond it (its scanner, whether it is word-local) is derived from
// it when it is loaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "detectors/rule_prefilter.h"
#include "detectors/secret_rule_file.h"
#include "detectors/secret_scanners.h"
#include "regex_dialect.h"
#include "tavel/result.h"
#include "tavel/types.h"

namespace tavel {

struct SecretRule {
  std::string id;
  std::string kind;  // as written in the file; candidates use its ASCII upper-case copy
  std::unique_ptr<const Pattern> pattern;
  std::size_t group = 0;
  float confidence = 1.0f;
  // The scanner that accelerates this exact pattern and group, if there is one (null: the
  // regular engine, with the prefilter).
  const RuleScanner* scanner = nullptr;
  // Its matches never look past their secret word (secret_words.h) and no other rule of the set
  // has its id: the verification takes its matches over from the input.
  bool word_local = false;
  // "secret:<id>", which the candidates view: the set's rules stay in place while it lives (moving
  // the set moves the vector's buffer, not the rules).
  std::string label;
  EntityKind entity_kind;  // SECRET_<KIND>
};

// The rules in file order (the order in which they run), and a prefilter that finds in one pass
// which of the rules without a scanner can match a text at all (none: every such rule runs).
struct SecretRuleSet {
  std::vector<SecretRule> rules;
  std::unique_ptr<const RulePrefilter> prefilter;
};

// Reads and compiles a rule file. Fails with InvalidRule for "secrets.toml" holding the TOML
// reader's message, "règle <id> : <reason>" for a pattern the engine refuses, or
// "règle <id> : groupe <n> inexistant" for a group beyond the pattern's capture groups. The first
// failure ends loading. Each rule takes the scanner of `scanners` that accelerates its pattern and
// group, if any.
Result<SecretRuleSet, CoreError> compile_secret_rules(std::string_view toml_text,
                                                      RuleScanners scanners = rule_scanners());

// The same for rules already read, in their order.
Result<SecretRuleSet, CoreError> compile_rule_specs(std::vector<RuleSpec> specs,
                                                    RuleScanners scanners = rule_scanners());

// compile_secret_rules over the embedded rule file.
Result<SecretRuleSet, CoreError> load_secret_rules();

// The embedded rule set, built on the first call (other threads wait for it) and shared read-only
// afterwards. An embedded file that fails to load is a defect of the build: the process writes
// "les règles embarquées doivent être valides: " and the error's diagnostic form to standard
// error and aborts.
const SecretRuleSet& force_secret_rules();

// "secrets".
std::string_view secrets_name();

// Every match of every rule, in rule order then match order, without overlap within a rule. A
// match whose reported group is absent or empty is skipped. Never fails; no alerts. The
// candidates' labels view the rules: `rules` must outlive them.
DetectorOutput detect_secrets(const SecretRuleSet& rules, std::string_view text);
// Appends the same candidates to `out`.
void detect_secrets(const SecretRuleSet& rules, std::string_view text, std::vector<Candidate>& out);

// detect_secrets with only the rules whose flag in `selected` (one per rule, in rule order) is set.
DetectorOutput detect_selected_secrets(const SecretRuleSet& rules, std::string_view text,
                                       const std::vector<bool>& selected);

}  // namespace tavel
