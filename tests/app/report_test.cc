/*
 * Checks render_report's Markdown output byte for byte. The report holds a summary with status,
 * entity count, duration and detectors, a warning that no contextual detection ran, a per-type
 * entity table, alerts, and the manual actions that manual_action_lines builds from the request.
 * The tests fill AnonymizeResult and AnonymizeRequest by hand, so no anonymisation runs.
 */
#include "commands/report.h"

#include <gtest/gtest.h>

namespace tavel {
namespace {

// Builds an entity with only a kind and a detector name, which is all the table needs here; every
// other field keeps its default.
Entity entity(EntityKind kind, std::string_view detector) {
  Entity e;
  e.type = std::move(kind);
  e.detector = detector;
  return e;
}

// Expected when no listed detector is contextual. It is 213 bytes because each accented letter
// takes two bytes in UTF-8, as the empty-run test checks.
constexpr std::string_view kNoContextLine =
    "Détection contextuelle : aucune. Les noms de personnes, d'organisations et de projets, les "
    "noms de machines nus et les mots de passe annoncés en prose ne sont pas couverts par les "
    "seules règles déterministes.\n";

TEST(RenderReport, FullReportByteForByte) {
  AnonymizeResult result;
  result.status = RunStatus::kPartial;
  result.stats.duration_ms = 12;
  result.stats.detectors = {"dictionary", "regex", "secrets"};
  // The table groups entities by type name in byte order, counts each group, and lists its
  // distinct detectors sorted. So the three IPV4 entities from regex:ipv4, manual and regex:ipv4
  // become "3 | manual, regex:ipv4", and the AWS secret kind shows as SECRET_AWS.
  result.entities = {
      entity(KindTag::kIpv4, "regex:ipv4"),   entity(KindTag::kIpv4, "manual"),
      entity(KindTag::kUrl, "regex:x"),       entity(EntityKind::secret("AWS"), "secret:aws"),
      entity(KindTag::kCidr, "regex:cidr4"),  entity(KindTag::kIpv4, "regex:ipv4"),
      entity(KindTag::kProject, "dictionary")};
  result.alerts = {{"2 valeur(s) de type EMAIL subsistent", AlertCode::kVerifySurvivor}};
  AnonymizeRequest request;
  // Each of the two duplicate exclusions gets its own line instead of one merged line. The manual
  // entity's line names its kind but not its value "acme".
  request.exclusions = {"a", "a"};
  request.manual_entities = {{"acme", KindTag::kProject}};

  const std::string expected = std::string(
                                   "## Résumé\n"
                                   "Statut : Partiel\n"
                                   "Entités remplacées : 7 — Durée : 12 ms — Détecteurs : "
                                   "dictionary, regex, secrets\n") +
                               std::string(kNoContextLine) +
                               "\n## Entités remplacées\n"
                               "| Type | Nombre | Détecteurs |\n"
                               "|------|--------|------------|\n"
                               "| CIDR | 1 | regex:cidr4 |\n"
                               "| IPV4 | 3 | manual, regex:ipv4 |\n"
                               "| PROJECT | 1 | dictionary |\n"
                               "| SECRET_AWS | 1 | secret:aws |\n"
                               "| URL | 1 | regex:x |\n"
                               "\n## Alertes\n"
                               "- VERIFY_SURVIVOR : 2 valeur(s) de type EMAIL subsistent\n"
                               "\n## Actions manuelles\n"
                               "- 1 valeur exclue par l'utilisateur\n"
                               "- 1 valeur exclue par l'utilisateur\n"
                               "- 1 valeur marquée comme PROJECT\n";
  EXPECT_EQ(render_report(result, manual_action_lines(request)), expected);
}

TEST(RenderReport, EmptyRunAndFailedRun) {
  AnonymizeResult result;
  result.status = RunStatus::kFailed;
  // A failed run with no data still prints every heading and the empty table header. No detectors
  // reads "aucun", and empty alerts and actions read "(aucune)".
  const std::string expected = std::string(
                                   "## Résumé\n"
                                   "Statut : Échec\n"
                                   "Entités remplacées : 0 — Durée : 0 ms — Détecteurs : aucun\n") +
                               std::string(kNoContextLine) +
                               "\n## Entités remplacées\n"
                               "| Type | Nombre | Détecteurs |\n"
                               "|------|--------|------------|\n"
                               "\n## Alertes\n"
                               "- (aucune)\n"
                               "\n## Actions manuelles\n"
                               "- (aucune)\n";
  EXPECT_EQ(render_report(result, {}), expected);
  EXPECT_EQ(kNoContextLine.size(), 213u);
}

TEST(RenderReport, ContextLineOnlyWithoutContextualDetector) {
  struct Case {
    std::vector<std::string> detectors;
    bool has_line;
  };
  // A detector name beginning with "ollama" or "gliner" removes the line. The match is
  // case-sensitive, so "Ollama" does not remove it, and an empty list keeps it.
  const Case cases[] = {
      {{"regex", "ollama:qwen2.5:14b"}, false},
      {{"gliner-x"}, false},
      {{"ollam", "olla"}, true},  // shorter than six bytes never counts
      {{"regex", "Ollama"}, true},
      {{}, true},
  };
  for (const auto& c : cases) {
    AnonymizeResult result;
    result.stats.detectors = c.detectors;
    const std::string report = render_report(result, {});
    EXPECT_EQ(report.find("Détection contextuelle") != std::string::npos, c.has_line);
  }
}

}  // namespace
}  // namespace tavel
