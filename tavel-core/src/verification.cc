#include "verification.h"

#include <cstddef>
#include <map>
#include <string>

#include "allowlist.h"
#include "detectors/patterns/patterns.h"
#include "detectors/secrets.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// The pattern kinds whose survival in the output is worth a warning; every secret kind is too.
const KindSet kVerifiedPatternKinds =
    kind_set({KindTag::kIpv4, KindTag::kIpv6, KindTag::kEmail, KindTag::kMac, KindTag::kUuid});

bool is_verified_kind(const EntityKind& kind) {
  return kind.is_secret() || kVerifiedPatternKinds[static_cast<std::size_t>(kind.tag)];
}

using SurvivorCounts = std::map<std::string, std::size_t>;  // ordered: alerts go by label

void count_survivors(std::string_view output, const std::vector<Candidate>& candidates,
                     const SessionMapping& mapping, const Allowlist& allowlist,
                     SurvivorCounts& counts) {
  for (const Candidate& candidate : candidates) {
    if (!is_verified_kind(candidate.kind)) continue;
    const auto value = slice_on_char_boundaries(output, candidate.start, candidate.end);
    if (!value || value->empty()) continue;
    if (mapping.reverse_table.contains(*value)) continue;  // one of this session's substitutes
    if (is_allowed(allowlist, *value, candidate.kind)) continue;
    ++counts[entity_kind_label(candidate.kind)];
  }
}

std::string survivor_message(std::size_t count, std::string_view label) {
  std::string message = std::to_string(count);
  message += " valeur(s) de type ";
  message += label;
  message += " subsistent dans la sortie : relisez le texte avant de l'envoyer.";
  return message;
}

}  // namespace

std::vector<Alert> verify_output(std::string_view output, const SessionMapping& mapping,
                                 const Allowlist& allowlist) {
  SurvivorCounts counts;
  count_survivors(output, detect_patterns_of_kinds(output, kVerifiedPatternKinds).candidates,
                  mapping, allowlist, counts);
  count_survivors(output, detect_secrets(force_secret_rules(), output).candidates, mapping,
                  allowlist, counts);
  std::vector<Alert> alerts;
  for (const auto& [label, count] : counts) {
    alerts.push_back({survivor_message(count, label), AlertCode::kVerifySurvivor});
  }
  return alerts;
}

}  // namespace tavel
