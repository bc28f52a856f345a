/*
 * Renders an anonymisation result as French Markdown in four sections: a summary with status,
 * entity count, duration and detectors, a table of replaced entities grouped by kind label, the
 * alerts, and the manual actions. An empty list prints a single "(aucune)" item, and the
 * contextual-detection notice appears only when no detector name starts with "ollama" or "gliner".
 */
#include "commands/report.h"

#include <map>
#include <set>

#include "join.h"

namespace tavel {
namespace {

constexpr std::string_view kNoContextLine =
    "Détection contextuelle : aucune. Les noms de personnes, d'organisations et de projets, les "
    "noms de machines nus et les mots de passe annoncés en prose ne sont pas couverts par les "
    "seules règles déterministes.";

std::string_view status_word(RunStatus status) {
  switch (status) {
    case RunStatus::kComplete:
      return "Complet";
    case RunStatus::kPartial:
      return "Partiel";
    case RunStatus::kFailed:
      return "Échec";
  }
  // Reached only for a status outside the three enumerators, which is then reported as a failure.
  return "Échec";
}

bool ran_contextual_detector(const std::vector<std::string>& detectors) {
  // A prefix test, so any detector name beginning with either word counts as contextual.
  for (const auto& name : detectors) {
    if (name.starts_with("ollama") || name.starts_with("gliner")) return true;
  }
  return false;
}

void append_list_or_none(std::string& out, const std::vector<std::string>& lines) {
  if (lines.empty()) out += "- (aucune)\n";
  for (const auto& line : lines) out += "- " + line + "\n";
}

}  // namespace

std::vector<std::string> manual_action_lines(const AnonymizeRequest& request) {
  // Starts with one identical line per exclusion; for example, two exclusions and one manual
  // entity give three lines, the two exclusion lines first.
  std::vector<std::string> lines(request.exclusions.size(), "1 valeur exclue par l'utilisateur");
  for (const auto& entity : request.manual_entities) {
    lines.push_back("1 valeur marquée comme " + entity_kind_label(entity.type));
  }
  return lines;
}

std::string render_report(const AnonymizeResult& result,
                          const std::vector<std::string>& manual_actions) {
  std::string out = "## Résumé\n";
  out += "Statut : ";
  out += status_word(result.status);
  out += "\n";
  out +=
      "Entités remplacées : " + std::to_string(result.entities.size()) +
      " — Durée : " + std::to_string(result.stats.duration_ms) + " ms — Détecteurs : " +
      (result.stats.detectors.empty() ? std::string("aucun") : join(result.stats.detectors, ", ")) +
      "\n";
  if (!ran_contextual_detector(result.stats.detectors)) {
    out += kNoContextLine;
    out += "\n";
  }

  out += "\n## Entités remplacées\n";
  out += "| Type | Nombre | Détecteurs |\n";
  out += "|------|--------|------------|\n";
  struct Row {
    std::size_t count = 0;
    std::set<std::string> detectors;
  };
  std::map<std::string, Row> rows;  // ordered by label bytes
  for (const auto& entity : result.entities) {
    // operator[] creates a zero-count row for the first entity of a label; the set keeps each
    // detector name once, in sorted order, for the table cell.
    Row& row = rows[entity_kind_label(entity.type)];
    ++row.count;
    row.detectors.emplace(entity.detector);
  }
  for (const auto& [label, row] : rows) {
    out += "| " + label + " | " + std::to_string(row.count) + " | " + join(row.detectors, ", ") +
           " |\n";
  }

  out += "\n## Alertes\n";
  std::vector<std::string> alert_lines;
  for (const auto& alert : result.alerts) {
    // Alerts keep their order in the result, unlike the table rows.
    alert_lines.push_back(std::string(alert_code_name(alert.code)) + " : " + alert.message);
  }
  append_list_or_none(out, alert_lines);

  out += "\n## Actions manuelles\n";
  append_list_or_none(out, manual_actions);
  return out;
}

}  // namespace tavel
