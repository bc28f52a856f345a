#include "verification.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "allowlist.h"
#include "detectors/patterns/patterns.h"
#include "detectors/secrets.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// The pattern kinds whose survival in the output is worth a warning; every secret kind is too.
const KindSet kVerifiedPatternKinds =
    kind_set({KindTag::kIpv4, KindTag::kIpv6, KindTag::kEmail, KindTag::kMac, KindTag::kUuid});

const KindSet kWordKinds = kind_set({KindTag::kEmail});
const KindSet kRunKinds = kind_set({KindTag::kIpv4, KindTag::kIpv6, KindTag::kMac, KindTag::kUuid});

bool is_verified_pattern_kind(KindTag tag) {
  return kVerifiedPatternKinds[static_cast<std::size_t>(tag)];
}

// Survivors by kind: plain kinds by index, secrets by label, so a survivor costs no allocation
// unless it is the first of its secret kind.
class SurvivorCounts {
 public:
  SurvivorCounts(const SessionMapping& mapping, const Allowlist& allowlist)
      : mapping_(mapping), allowlist_(allowlist) {}

  // Counts the value at [start, end) of `text` when it survived.
  void count(std::string_view text, std::uint64_t start, std::uint64_t end,
             const EntityKind& kind) {
    const auto value = slice_on_char_boundaries(text, start, end);
    if (!value || value->empty()) return;
    // Both tests are pure; the allow-list's, which passes most substitutes, stays in cache while
    // the session's table may not.
    if (allowlist_.allows(*value, kind)) return;
    if (mapping_.reverse_table.contains(*value)) return;  // one of this session's substitutes
    if (!kind.is_secret()) {
      ++plain_[static_cast<std::size_t>(kind.tag)];
      return;
    }
    label_.clear();
    write_entity_kind_label(kind, label_);
    const auto it = secrets_.find(label_);
    if (it == secrets_.end()) {
      secrets_.emplace(label_, 1);
    } else {
      ++it->second;
    }
  }

  // Counts the candidates of verified kinds that `take` accepts.
  template <typename Take>
  void count_candidates(std::string_view text, const std::vector<Candidate>& candidates,
                        Take&& take) {
    for (const Candidate& candidate : candidates) {
      if ((candidate.kind.is_secret() || is_verified_pattern_kind(candidate.kind.tag)) &&
          take(candidate)) {
        count(text, candidate.start, candidate.end, candidate.kind);
      }
    }
  }

  void count_candidates(std::string_view text, const std::vector<Candidate>& candidates) {
    count_candidates(text, candidates, [](const Candidate&) { return true; });
  }

  std::vector<Alert> alerts() const;

 private:
  const SessionMapping& mapping_;
  AllowlistMatcher allowlist_;
  std::array<std::size_t, kKindCount> plain_{};
  std::map<std::string, std::size_t, std::less<>> secrets_;
  std::string label_;
};

std::string survivor_message(std::size_t count, std::string_view label) {
  std::string message = std::to_string(count);
  message += " valeur(s) de type ";
  message += label;
  message += " subsistent dans la sortie : relisez le texte avant de l'envoyer.";
  return message;
}

std::vector<Alert> SurvivorCounts::alerts() const {
  std::vector<std::pair<std::string, std::size_t>> by_label(secrets_.begin(), secrets_.end());
  for (std::size_t tag = 0; tag < plain_.size(); ++tag) {
    if (plain_[tag] > 0) {
      by_label.emplace_back(entity_kind_label(static_cast<KindTag>(tag)), plain_[tag]);
    }
  }
  std::sort(by_label.begin(), by_label.end());
  std::vector<Alert> alerts;
  alerts.reserve(by_label.size());
  for (const auto& [label, count] : by_label) {
    alerts.push_back({survivor_message(count, label), AlertCode::kVerifySurvivor});
  }
  return alerts;
}

void count_patterns(std::string_view output, SurvivorCounts& counts) {
  counts.count_candidates(output,
                          detect_patterns_of_kinds(output, kVerifiedPatternKinds).candidates);
}

// One flag per rule of `rules`: word-local (secret_words.h).
std::vector<bool> word_local_rules(const SecretRuleSet& rules) {
  std::vector<bool> local;
  local.reserve(rules.rules.size());
  for (const SecretRule& rule : rules.rules) local.push_back(rule.word_local);
  return local;
}

// The word-local rules' matches stand unchanged outside the words around the substitutes and are
// taken over from the input; the other rules search the whole output.
void count_secrets(const RenderedText& rendered,
                   const std::optional<std::vector<InputSecret>>& input_secrets,
                   const SecretRuleSet& rules, SurvivorCounts& counts) {
  const std::string_view output = rendered.text;
  if (!input_secrets) {
    counts.count_candidates(output, detect_secrets(rules, output).candidates);
    return;
  }
  std::vector<bool> selected = word_local_rules(rules);
  const SecretRescan rescan = plan_secret_rescan(rendered, *input_secrets);
  counts.count_candidates(rescan.text,
                          detect_selected_secrets(rules, rescan.text, selected).candidates);
  std::vector<std::optional<EntityKind>> kinds(rules.rules.size());
  for (const InputSecret& match : rescan.kept) {
    std::optional<EntityKind>& kind = kinds[match.rule];
    if (!kind) kind = EntityKind::secret(ascii_upper(rules.rules[match.rule].kind));
    counts.count(output, match.start, match.end, *kind);
  }
  selected.flip();
  counts.count_candidates(output, detect_selected_secrets(rules, output, selected).candidates);
}

}  // namespace

std::vector<VerifiedMatch> verified_pattern_matches(std::span<const Candidate> candidates) {
  const auto verified = [](const Candidate& candidate) {
    return is_verified_pattern_kind(candidate.kind.tag);
  };
  // Kept until the verification, beside the run's largest lists: no room to spare.
  std::vector<VerifiedMatch> matches;
  matches.reserve(
      static_cast<std::size_t>(std::count_if(candidates.begin(), candidates.end(), verified)));
  for (const Candidate& candidate : candidates) {
    if (verified(candidate)) {
      matches.push_back({candidate.start, candidate.end, candidate.kind.tag,
                         is_run_local_pattern(candidate.detector)});
    }
  }
  return matches;
}

std::vector<InputSecret> verified_secret_matches(std::span<const Candidate> candidates,
                                                 const SecretRuleSet& rules) {
  const std::vector<bool> local = word_local_rules(rules);
  std::vector<std::string_view> labels;
  for (const SecretRule& rule : rules.rules) labels.push_back(rule.label);
  // Most rules are word-local: room for every candidate wastes little, growth would waste more.
  std::vector<InputSecret> matches;
  matches.reserve(candidates.size());
  for (const Candidate& candidate : candidates) {
    const auto label = std::find(labels.begin(), labels.end(), candidate.detector);
    if (label == labels.end()) continue;
    const auto rule = static_cast<std::size_t>(label - labels.begin());
    if (local[rule]) {
      matches.push_back({candidate.start, candidate.end, static_cast<std::uint32_t>(rule)});
    }
  }
  return matches;
}

std::vector<Alert> verify_output(std::string_view output, const SessionMapping& mapping,
                                 const Allowlist& allowlist, const SecretRuleSet& rules) {
  SurvivorCounts counts(mapping, allowlist);
  count_patterns(output, counts);
  counts.count_candidates(output, detect_secrets(rules, output).candidates);
  return counts.alerts();
}

std::vector<Alert> verify_rendered(const RenderedText& rendered, const InputMatches& input_matches,
                                   const SessionMapping& mapping, const Allowlist& allowlist,
                                   const SecretRuleSet& rules) {
  if (!input_matches.patterns && !input_matches.secrets) {
    return verify_output(rendered.text, mapping, allowlist, rules);
  }
  SurvivorCounts counts(mapping, allowlist);
  if (input_matches.patterns) {
    const OutputRescan rescan = plan_output_rescan(rendered, *input_matches.patterns);
    for (const VerifiedMatch& match : rescan.kept) {
      counts.count(rendered.text, match.start, match.end, match.kind);
    }
    // The e-mail pattern brings the URL pattern along, with the URL hosts' addresses.
    counts.count_candidates(
        rescan.word_text, detect_patterns_of_kinds(rescan.word_text, kWordKinds).candidates,
        [](const Candidate& candidate) { return !is_run_local_pattern(candidate.detector); });
    counts.count_candidates(
        rescan.run_text, detect_patterns_of_kinds(rescan.run_text, kRunKinds).candidates,
        [](const Candidate& candidate) { return is_run_local_pattern(candidate.detector); });
  } else {
    count_patterns(rendered.text, counts);
  }
  count_secrets(rendered, input_matches.secrets, rules, counts);
  return counts.alerts();
}

}  // namespace tavel
