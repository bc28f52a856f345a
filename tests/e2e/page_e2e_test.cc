// The whole road through the real application window: paste and anonymise, inspect, refuse a
// substitution, mark a passage, copy, restore, start over, and the settings sheet with its model
// list, export and import. See page_fixture.h for how each test gets its desktop.

#include <gmock/gmock.h>

#include "model_server_program.h"
#include "page_fixture.h"
#include "support/fake_settings_portal.h"

namespace tavel::testing {
namespace {

using nlohmann::json;

// An incident mail as a user would paste it. The emoji before every value checks that the page
// and the back end count positions in the same unit; the address at the end of the last line
// puts its highlight, and its tooltip, against the window's right edge.
const std::string kIncidentMail =
    "Objet : 🔥 incident prod — base de facturation injoignable\n"
    "\n"
    "Bonjour Claire,\n"
    "\n"
    "Depuis 09:42 l'API ne joint plus la base. Journal de api-gw-03.acme-logistique.fr :\n"
    "2024-03-12T09:42:17Z ERROR pool: connect to 10.24.8.15:5432 failed user=svc_factu\n"
    "DATABASE_URL=postgres://svc_factu:Tr0ub4dor-84@10.24.8.15:5432/facturation\n"
    "GITHUB_TOKEN=ghp_4f7Kq9ZtX2mB8nVwR1cY6dLpE3sHj0aUoIbT\n"
    "\n"
    "Le projet Phénix est bloqué. Rappelez-moi au 06 12 34 56 78.\n"
    "Astreinte de nuit, écrire à : claire.martin@acme-logistique.fr\n";

// The values of the mail that must not survive an anonymisation.
const std::vector<std::string> kSensitiveValues = {"acme-logistique.fr",
                                                   "10.24.8.15",
                                                   "svc_factu",
                                                   "Tr0ub4dor-84",
                                                   "ghp_4f7Kq9ZtX2mB8nVwR1cY6dLpE3sHj0aUoIbT",
                                                   "06 12 34 56 78",
                                                   "claire.martin"};

// The length of `text` as the page counts it, in UTF-16 code units.
std::size_t utf16_length(const std::string& text) {
  std::size_t units = 0;
  for (const unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++units;  // a character's first byte
    if (byte >= 0xF0) ++units;           // outside the Basic Multilingual Plane: two units
  }
  return units;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The legend as shown: family, label and count of each entry, or null when it is hidden.
constexpr char kLegend[] = R"(
  const legend = document.getElementById('legend');
  return legend.hidden ? null : [...legend.querySelectorAll('[data-family]')].map(
      (entry) => [entry.dataset.family, entry.querySelector('.legend-label').textContent,
                  Number(entry.dataset.count)]);)";
// Where the open tooltip stands: 6 pixels below or above its highlight, aligned with it unless
// pushed back from the right edge, 8 pixels or more inside the window, 15 to 24rem wide.
constexpr char kTooltipPlacement[] = R"(
  const mark = document.querySelector('#output mark[aria-expanded="true"]')
                   .getBoundingClientRect();
  const card = document.querySelector('.tooltip').getBoundingClientRect();
  return {below: Math.abs(card.top - (mark.bottom + 6)) < 0.5,
          above: Math.abs(card.bottom - (mark.top - 6)) < 0.5,
          alignedOrClamped: Math.abs(card.left - mark.left) < 0.5 ||
              Math.abs(card.right - (innerWidth - 8)) < 0.5,
          inside: card.left >= 8 && card.top >= 8 && card.right <= innerWidth - 8 &&
              card.bottom <= innerHeight - 8,
          width: card.width / parseFloat(getComputedStyle(document.documentElement).fontSize)};)";

TEST_F(PageE2eTest, PastedMailIsAnonymisedInspectedAndAValueKeptInClear) {
  FakeSettingsPortal portal(desktop().bus_address(), 2);
  open_page();
  expect_screen({{"title", "Tessavel"},
                 {"tab", "Anonymiser"},
                 {"run", "Anonymiser"},
                 {"shortcut", "Ctrl+↵"},
                 {"placeholder",
                  "Collez ici le texte à anonymiser : un log, un fichier de configuration, un "
                  "mail d'incident, un prompt."},
                 {"input_meta", "0 caractère"},
                 {"status", "En attente"},
                 {"copy_enabled", false},
                 {"empty_title", "Rien à relire pour l'instant."},
                 {"legend_shown", false},
                 {"session", "Session vide"},
                 {"backend", "Déterministe seul — noms, organisations et projets non couverts"},
                 {"version", "v1.0.0"}});
  EXPECT_EQ(run("return document.getElementById('backend-info').title;"),
            "Sans détecteur contextuel, les noms de personnes, d'organisations et de projets, "
            "les noms de machines nus et les mots de passe annoncés en prose ne sont pas "
            "détectés.");

  paste_into_input(kIncidentMail);
  EXPECT_EQ(text_of("input-meta"), std::to_string(utf16_length(kIncidentMail)) + " caractères");
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");

  // Every sensitive value is gone; each substitute is highlighted exactly, in its family.
  const std::string anonymised = output();
  for (const auto& value : kSensitiveValues) {
    EXPECT_FALSE(contains(anonymised, value)) << value;
  }
  EXPECT_TRUE(anonymised.starts_with("Objet : 🔥 incident prod")) << anonymised;
  EXPECT_EQ(marks(), json::parse(R"([
    ["api-gw-03.domain1.example", "network"], ["192.0.2.10", "network"],
    ["<USERNAME_1>", "account"], ["<USERNAME_1>", "account"], ["<REDACTED_PASSWORD_1>", "secret"],
    ["192.0.2.10", "network"], ["<REDACTED_SECRET_GITHUB_TOKEN_1>", "secret"],
    ["06 39 98 00 01", "contact"], ["user1@domain1.example", "contact"]])"));
  EXPECT_EQ(run(R"(return [...document.querySelectorAll('#output mark')].map(
                       (mark) => [mark.dataset.index, mark.getAttribute('role'), mark.tabIndex,
                                  mark.getAttribute('aria-expanded')].join(' '));)"),
            json({"0 button 0 false", "1 button 0 false", "2 button 0 false", "3 button 0 false",
                  "4 button 0 false", "5 button 0 false", "6 button 0 false", "7 button 0 false",
                  "8 button 0 false"}));
  EXPECT_EQ(run(kLegend), json::parse(R"([["secret", "Secret", 2], ["network", "Réseau", 3],
                                          ["contact", "Contact", 2], ["account", "Compte", 2]])"));
  EXPECT_THAT(text_of("output-meta"), ::testing::MatchesRegex("9 substitutions — [0-9]+ ms"));
  expect_screen({{"status", "Complet"},
                 {"empty_title", nullptr},
                 {"copy_enabled", true},
                 {"legend_shown", true},
                 {"alerts_shown", false}});
  EXPECT_EQ(wait_for("document.getElementById('session-info').textContent !== 'Session vide' && "
                     "document.getElementById('session-info').textContent"),
            "7 substitutions en mémoire");

  // The report drawer opens and closes from the footer and holds the report as plain text.
  EXPECT_EQ(run("return document.getElementById('drawer').getBoundingClientRect().height;"), 0);
  page().click("#report-toggle");
  EXPECT_EQ(run(R"(return [document.getElementById('drawer').dataset.open,
                           document.getElementById('report-toggle').getAttribute('aria-expanded')];)"),
            json({"true", "true"}));
  EXPECT_TRUE(wait_for("document.getElementById('drawer').getBoundingClientRect().height > 40"));
  const std::string report = text_of("report");
  EXPECT_TRUE(report.starts_with("## Résumé\nStatut : Complet\nEntités remplacées : 9 — Durée : "))
      << report;
  EXPECT_TRUE(contains(report, "| SECRET_GITHUB_TOKEN | 1 | secret:github_token |\n")) << report;
  EXPECT_TRUE(report.ends_with("## Alertes\n- (aucune)\n\n## Actions manuelles\n- (aucune)\n"))
      << report;
  EXPECT_EQ(run("return document.querySelectorAll('#report *').length;"), 0) << "rendered";
  page().click("#report-toggle");
  EXPECT_EQ(run("return document.getElementById('drawer').dataset.open;"), "false");

  // The tooltip: what replaced what, by which detector; the origin hidden until asked for.
  EXPECT_EQ(open_tooltip("user1@domain1.example"), json({{"type", "Adresse e-mail"},
                                                         {"substitute", "user1@domain1.example"},
                                                         {"detector", "motif email"},
                                                         {"confidence", "100 %"},
                                                         {"origin", "············"}}));
  const auto expect_placed_by_its_highlight = [&](const char* when) {
    const json placement = run(kTooltipPlacement);
    EXPECT_TRUE(placement["below"] != placement["above"]) << when << placement;
    EXPECT_EQ(placement["alignedOrClamped"], true) << when << placement;
    EXPECT_EQ(placement["inside"], true) << when << placement;
    EXPECT_GE(placement["width"].get<double>(), 15) << when << placement;
    EXPECT_LE(placement["width"].get<double>(), 24) << when << placement;
  };
  expect_placed_by_its_highlight("opened: ");
  const std::string origin = ".tooltip [data-row=\"origin\"]";
  EXPECT_EQ(run(R"(const origin = document.querySelector('.tooltip [data-row="origin"]');
                   return [origin.dataset.blurred, origin.title, getComputedStyle(origin).filter];)"),
            json({"true", "Cliquer pour révéler", "blur(5px)"}));
  page().click(origin);
  EXPECT_EQ(wait_for("document.querySelector('.tooltip [data-row=\"origin\"]').dataset.blurred "
                     "=== 'false'"),
            true);
  EXPECT_EQ(text(origin), "claire.martin@acme-logistique.fr");
  EXPECT_EQ(
      run("return getComputedStyle(document.querySelector('" + std::string(origin) + "')).filter;"),
      "none");
  expect_placed_by_its_highlight("revealed: ");

  // One screenshot in each colour scheme, the tooltip open on the revealed value.
  EXPECT_EQ(run("return getComputedStyle(document.body).backgroundColor;"), "rgb(245, 247, 249)");
  save_screenshot("page-light");
  portal.change(1);
  EXPECT_EQ(wait_for("getComputedStyle(document.body).backgroundColor === 'rgb(13, 17, 22)'"),
            true);
  EXPECT_EQ(wait_for("!document.documentElement.hasAttribute('data-theme-switching')"), true);
  save_screenshot("page-dark");

  // A second activation only blurs the value again; Escape closes the tooltip.
  page().click(origin);
  EXPECT_EQ(text(origin), "claire.martin@acme-logistique.fr");
  EXPECT_EQ(run("return document.querySelector('" + std::string(origin) + "').dataset.blurred;"),
            "true");
  press("Escape");
  EXPECT_EQ(wait_for("document.querySelector('.tooltip') === null"), true);
  EXPECT_EQ(run("return document.querySelector('#output mark[aria-expanded=\"true\"]');"), nullptr);

  // "Ne pas masquer": the address stays in clear, in this run and in the next ones.
  open_tooltip("192.0.2.10");
  EXPECT_EQ(after_new_output([&] { page().click(".tooltip [data-action=\"keep-value\"]"); }),
            "Complet");
  expect_toast("Valeur exclue pour cette session. Anonymisation relancée.");
  for (int run_number = 0; run_number < 2; ++run_number) {
    const std::string kept = output();
    EXPECT_TRUE(contains(kept, "connect to 10.24.8.15:5432")) << kept;
    EXPECT_TRUE(contains(kept, "@10.24.8.15:5432/facturation")) << kept;
    EXPECT_FALSE(contains(marks().dump(), "192.0.2.10")) << marks();
    EXPECT_THAT(text_of("output-meta"), ::testing::MatchesRegex("7 substitutions — [0-9]+ ms"));
    EXPECT_TRUE(
        text_of("report").ends_with("## Actions manuelles\n- 1 valeur exclue par l'utilisateur\n"))
        << text_of("report");
    if (run_number == 0) {
      EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
    }
  }
}

TEST_F(PageE2eTest, PassageMarkCopyRestoreAndNewSession) {
  // A settings file that validation refuses: the defaults apply and the page says so.
  write_settings("mode = \"ollama\"\n[ollama]\nurl = \"http://192.0.2.7:11434\"\n");
  open_page();
  EXPECT_EQ(text(".toast"),
            "réglages invalides (URL de détecteur refusée : seul le loopback est autorisé "
            "(http://192.0.2.7:11434)) : valeurs par défaut appliquées");

  // White space only: nothing is sent.
  paste_into_input(" \n\t ");
  press("ctrl+Return");
  expect_toast("Rien à traiter : la zone d’entrée est vide.");
  EXPECT_EQ(text_of("status-label"), "En attente");
  EXPECT_EQ(text_of("session-info"), "Session vide");
  const std::string note =
      "Le projet Phénix tourne sur 10.24.8.15 ; écrire à claire.martin@acme-logistique.fr.";
  paste_into_input(note);
  EXPECT_EQ(after_new_output([&] { page().click("#run"); }), "Complet");
  EXPECT_EQ(marks(), json::parse(R"([["192.0.2.10", "network"],
                                     ["user1@domain1.example", "contact"]])"));

  // mod+M marks the selected passage of the input as a project, for this run only.
  run(R"(
    const input = document.getElementById('input');
    input.focus();
    const start = input.value.indexOf('Phénix');
    input.setSelectionRange(start, start + 'Phénix'.length);
    return null;)");
  EXPECT_EQ(after_new_output([&] { press("ctrl+m"); }), "Complet");
  expect_toast("Passage marqué comme sensible.");
  EXPECT_EQ(marks(), json::parse(R"([["<PROJECT_1>", "identity"], ["192.0.2.10", "network"],
                                     ["user1@domain1.example", "contact"]])"));
  // The keyboard opens the tooltip of a focused highlight and reveals its value.
  run("document.querySelector('" + mark_showing("<PROJECT_1>") + "').focus(); return null;");
  press("Return");
  EXPECT_EQ(wait_for("document.activeElement?.dataset.row === 'origin'"), true);
  const json rows = tooltip_rows();
  EXPECT_EQ(rows["type"], "Projet");
  EXPECT_EQ(rows["detector"], "ajout manuel");
  press("space");
  EXPECT_EQ(wait_for("document.querySelector('.tooltip [data-row=\"origin\"]').textContent === "
                     "'Phénix'"),
            true);
  EXPECT_TRUE(text_of("report").ends_with("- 1 valeur marquée comme PROJECT\n"))
      << text_of("report");
  EXPECT_EQ(wait_for("document.getElementById('session-info').textContent === "
                     "'3 substitutions en mémoire'"),
            true)
      << text_of("session-info");
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
  EXPECT_TRUE(output().starts_with("Le projet Phénix tourne sur 192.0.2.10")) << output();
  EXPECT_EQ(run("return document.querySelector('.tooltip');"), nullptr) << "a run closes it";

  // A selection that the input does not hold as such, here a substitute in the output, sends
  // nothing.
  run(R"(
    document.activeElement.blur();
    const mark = document.querySelector('#output mark');
    getSelection().selectAllChildren(mark);
    window.outputBeforeMark = document.getElementById('output').firstChild;
    return null;)");
  press("ctrl+m");
  expect_toast("Ce passage n'apparaît pas tel quel dans le texte d'entrée.");
  EXPECT_EQ(run("return document.getElementById('output').firstChild === window.outputBeforeMark;"),
            true);

  // mod+Shift+C copies the output through the application; another program reads it.
  const std::string anonymised = output();
  press("ctrl+shift+c");
  expect_toast("Copié. Le presse-papier sera vidé dans 60 s.");
  EXPECT_EQ(clipboard(), anonymised);

  // The restore tab starts empty; nothing is copied until it shows a result.
  page().click("#tab-restore");
  expect_screen({{"tab", "Restaurer"},
                 {"run", "Restaurer"},
                 {"shortcut", "Ctrl+↵"},
                 {"placeholder",
                  "Collez ici la réponse du LLM. Les substituts de cette session y seront "
                  "remplacés par les valeurs d'origine."},
                 {"empty_title", "Rien à restaurer pour l’instant."},
                 {"output_meta", ""},
                 {"copy_enabled", false},
                 {"legend_shown", false},
                 {"status", "En attente"}});
  put_on_clipboard("posé ailleurs");
  press("ctrl+shift+c");
  EXPECT_EQ(clipboard(), "posé ailleurs");

  // An answer holding this session's substitutes gets its original values back.
  const std::string answer =
      "Vérifiez le pare-feu de 192.0.2.10, puis prévenez user1@domain1.example.";
  const std::string restored =
      "Vérifiez le pare-feu de 10.24.8.15, puis prévenez claire.martin@acme-logistique.fr.";
  paste_into_input(answer);
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
  EXPECT_EQ(output(), restored);
  expect_screen({{"output_meta", "2 valeurs restaurées"},
                 {"copy_enabled", true},
                 {"legend_shown", false},
                 {"alerts_shown", false}});
  EXPECT_EQ(marks(), json::array());
  EXPECT_TRUE(text_of("report").starts_with("## Résumé\n")) << "the report stays";
  page().click("#copy");
  expect_toast("Copié. Le presse-papier sera vidé dans 60 s.");
  EXPECT_EQ(clipboard(), restored);

  // A new session forgets the mapping, the report and the output, but keeps the input.
  press("ctrl+n");
  expect_toast("Session repartie de zéro. Le mapping précédent est effacé.");
  expect_screen({{"session", "Session vide"},
                 {"report", ""},
                 {"empty_title", "Rien à restaurer pour l’instant."},
                 {"status", "En attente"},
                 {"copy_enabled", false}});
  EXPECT_EQ(run("return document.getElementById('input').value;"), answer);
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Partiel");
  expect_toast("Aucun substitut de cette session n'a été reconnu dans ce texte.");
  EXPECT_EQ(output(), answer);
  EXPECT_EQ(text_of("output-meta"), "0 valeur restaurée");
}

// The sheet's sections as shown: title, then the labels and the fixed hints of its fields.
constexpr char kSheetSections[] = R"(
  return [...document.querySelectorAll('[data-settings-layer] .sheet-section')].map(
      (section) => [section.querySelector('h3').textContent,
                    [...section.querySelectorAll('label')].map((label) => label.textContent),
                    [...section.querySelectorAll('.hint:not(#setting-ollama-model-hint)')]
                        .map((hint) => hint.textContent).filter((hint) => hint !== '')]);)";

constexpr char kSheetOpen[] = "document.querySelector('[data-settings-layer]') !== null";
constexpr char kSheetClosedOnGear[] =
    "document.querySelector('[data-settings-layer]') === null && "
    "document.activeElement === document.getElementById('open-settings')";
constexpr char kModelHint[] = "document.getElementById('setting-ollama-model-hint').textContent";

std::string field(const std::string& path) { return "[data-field=\"" + path + "\"]"; }
std::string action(const std::string& name) { return "[data-action=\"" + name + "\"]"; }

class SettingsSheetTest : public PageE2eTest {
 protected:
  void open_sheet() {
    page().click("#open-settings");
    ASSERT_EQ(wait_for(kSheetOpen), true) << "the sheet did not open";
  }
  json value_of(const std::string& path) {
    return page().execute("return document.querySelector(arguments[0]).value;",
                          json::array({field(path)}));
  }
};

TEST_F(SettingsSheetTest, EditsSavesExportsAndImportsTheSettingsFile) {
  ModelServerProgram models(
      desktop().home(),
      R"({"models":[{"name":"qwen3:8b","size":5225000000},{"name":"mistral:7b","size":4100000000}]})");
  const std::string initial = "[ollama]\nurl = \"" + models.url() + "\"\nmodel = \"absent:1b\"\n";
  write_settings(initial);
  open_page();
  open_sheet();

  // The dialog, its six sections and every fixed text; the focus on "Enregistrer".
  EXPECT_EQ(run(R"(
    const dialog = document.querySelector('[data-settings-layer] [role="dialog"]');
    return [dialog.getAttribute('aria-modal'),
            document.getElementById(dialog.getAttribute('aria-labelledby')).textContent,
            getComputedStyle(document.querySelector('[data-settings-layer]')).backgroundColor,
            [...dialog.querySelectorAll('[data-action]')].map((button) => button.textContent),
            document.activeElement.dataset.action];)"),
            json({"true", "Réglages", "rgba(0, 0, 0, 0.45)",
                  json({"Exporter", "Importer", "Annuler", "Enregistrer"}), "save"}));
  EXPECT_EQ(run(kSheetSections), json::parse(R"json([
    ["Détecteurs déterministes",
     ["Motifs réseau et identifiants", "Secrets à format connu",
      "Affectations et chaînes de connexion", "Entropie", "Dictionnaire",
      "Seuil d'entropie (bits par caractère)", "Longueur minimale d’un jeton"],
     ["Au-dessus de 4, les empreintes hexadécimales sont épargnées : un hash de commit n'a pas à être masqué."]],
    ["Détecteur contextuel",
     ["Mode", "Modèle Ollama", "URL Ollama", "Dossier du modèle GLiNER",
      "Seuil de confiance GLiNER"],
     ["Boucle locale uniquement. Toute autre adresse est refusée par le moteur.",
      "Doit contenir tokenizer.json et les fichiers .onnx. Les poids ne sont jamais téléchargés par l’application."]],
    ["Substituts", ["Domaine substitut de base"],
     ["Les domaines masqués deviennent domain1.<ce suffixe>. « example » est réservé par la RFC 2606."]],
    ["Vocabulaire", ["Termes toujours masqués", "Valeurs à ne jamais masquer"],
     ["Un terme par ligne : noms de clients, noms de code. Ils priment sur tous les détecteurs.",
      "Un par ligne. Les plages de documentation et les hôtes conventionnels y sont déjà."]],
    ["Confort", ["Effacement du presse-papier (secondes)", "Raccourci global"],
     ["0 désactive l'effacement. Le presse-papier n'est vidé que s'il contient encore ce que l'application y a mis.",
      "Prend effet au prochain démarrage. Laisser vide pour aucun raccourci."]],
    ["Emplacement", [],
     ["Ce fichier ne contient que des préférences : aucun texte analysé, aucun mapping, aucune valeur détectée n'est écrit sur le disque."]]
  ])json"));
  EXPECT_EQ(text("[data-settings-layer] .location-path"), settings_file().string());
  EXPECT_EQ(
      run(R"(return [...document.querySelector('[data-field="mode"]').options].map(
                       (option) => [option.textContent, option.value, option.selected]);)"),
      json::parse(R"([["Déterministe seul", "deterministic", true], ["Ollama", "ollama", false],
                            ["GLiNER", "gliner", false],
                            ["Ollama et GLiNER", "ollama_and_gliner", false]])"));
  EXPECT_EQ(value_of("ollama.url"), models.url());
  EXPECT_EQ(value_of("entropy.threshold"), "4");

  // The models installed on the configured server; the configured one is not among them, so
  // the first is chosen.
  EXPECT_EQ(wait_for(std::string(kModelHint) + " !== 'Recherche des modèles installés…' && " +
                     kModelHint),
            "2 modèle(s) installé(s). L'application ne télécharge jamais de modèle elle-même.");
  EXPECT_EQ(run(R"(const select = document.querySelector('[data-field="ollama.model"]');
                   return [[...select.options].map((option) => option.value), select.value];)"),
            json::parse(R"([["qwen3:8b", "mistral:7b"], "qwen3:8b"])"));
  save_screenshot("settings-sheet");

  // A threshold out of bounds is refused with the validation text; the sheet keeps the edits.
  page().type(field("entropy.threshold"), "9");
  page().click(action("save"));
  expect_toast(
      "Réglages refusés : configuration invalide : le seuil d'entropie doit être compris entre 0 "
      "et 8 bits par caractère");
  EXPECT_EQ(run(std::string("return ") + kSheetOpen + ";"), true);
  EXPECT_EQ(value_of("entropy.threshold"), "9");
  EXPECT_EQ(read_settings(), initial);

  // Corrected, the record is saved whole: numbers as stored (12.6 is whole: 13), the terms one
  // a line, the chosen model.
  page().type(field("entropy.threshold"), "4.5");
  page().type(field("entropy.min_length"), "12.6");
  page().type(field("clipboard_clear_seconds"), "7");
  page().type(field("dictionary"), "Phénix\uE007\uE007  Atlas  ");
  page().click(field("mode") + " option[value=\"ollama\"]");
  page().click(action("save"));
  expect_toast("Réglages enregistrés.");
  EXPECT_EQ(wait_for(kSheetClosedOnGear), true);
  // The footer's detector line follows the saved settings.
  EXPECT_EQ(wait_for("document.getElementById('backend-info').textContent === 'ollama:qwen3:8b' "
                     "&& document.getElementById('backend-info').title"),
            "Détecteur contextuel actif : ollama:qwen3:8b");
  const std::string saved = read_settings();
  for (const std::string& expected : std::vector<std::string>{
           "threshold = 4.5\n", "min_length = 13\n", "clipboard_clear_seconds = 7\n",
           "mode = \"ollama\"\n", "model = \"qwen3:8b\"\n", "url = \"" + models.url() + "\"\n",
           "[[dictionary]]\nvalue = \"Phénix\"\nentity_type = \"PROJECT\"\naliases = []\n",
           "[[dictionary]]\nvalue = \"Atlas\"\nentity_type = \"PROJECT\"\naliases = []\n"}) {
    EXPECT_TRUE(contains(saved, expected)) << expected << " not in\n" << saved;
  }

  // Export copies the saved file's text, not the unsaved edits of the sheet.
  open_sheet();
  EXPECT_EQ(value_of("entropy.min_length"), "13");
  page().type(field("clipboard_clear_seconds"), "30");
  page().click(action("export"));
  expect_toast("Réglages copiés au format TOML. Collez-les dans un fichier à partager.");
  const std::string exported = clipboard();
  EXPECT_EQ(exported, saved);
  EXPECT_EQ(run(std::string("return ") + kSheetOpen + ";"), true);

  // An empty clipboard imports nothing; a changed export is applied and saved.
  put_on_clipboard(" \n\t");
  page().click(action("import"));
  expect_toast("Le presse-papier est vide : copiez d’abord un fichier de réglages TOML.");
  EXPECT_EQ(run(std::string("return ") + kSheetOpen + ";"), true);
  std::string changed = exported;
  changed.replace(changed.find("clipboard_clear_seconds = 7"), 27, "clipboard_clear_seconds = 15");
  put_on_clipboard(changed);
  page().click(action("import"));
  expect_toast("Réglages importés et appliqués.");
  EXPECT_EQ(wait_for(kSheetClosedOnGear), true);
  const std::string imported = read_settings();
  EXPECT_TRUE(contains(imported, "clipboard_clear_seconds = 15\n")) << imported;
  EXPECT_TRUE(contains(imported, "min_length = 13\n")) << imported;

  // Escape, a click on the dimmed layer and "Annuler" close the sheet without saving.
  open_sheet();
  EXPECT_EQ(value_of("clipboard_clear_seconds"), "15");
  page().type(field("clipboard_clear_seconds"), "45");
  press("Escape");
  EXPECT_EQ(wait_for(kSheetClosedOnGear), true);
  open_sheet();
  EXPECT_EQ(value_of("clipboard_clear_seconds"), "15");
  page().click_at(4, 4);
  EXPECT_EQ(wait_for(kSheetClosedOnGear), true);

  // With the server gone, the list stays empty and tells why.
  models.stop();
  open_sheet();
  const json hint =
      wait_for(std::string(kModelHint) + ".startsWith('Ollama injoignable (') && " + kModelHint);
  EXPECT_TRUE(hint.is_string() &&
              hint.get<std::string>().ends_with("). Démarrez-le, ou restez en mode déterministe."))
      << hint;
  EXPECT_EQ(run("return document.querySelector('[data-field=\"ollama.model\"]').options.length;"),
            0);
  page().click(action("cancel"));
  EXPECT_EQ(wait_for(kSheetClosedOnGear), true);
  EXPECT_EQ(read_settings(), imported);

  // A run in the saved Ollama mode, its server gone, keeps the deterministic findings and lists
  // the model's failure.
  paste_into_input("Serveur 10.24.8.15 injoignable.");
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Partiel");
  EXPECT_EQ(output(), "Serveur 192.0.2.10 injoignable.");
  const json alerts = run(R"(
    const list = document.getElementById('alerts');
    return {hidden: list.hidden,
            items: [...list.querySelectorAll('li[data-code]')].map(
                (item) => [item.dataset.code, item.querySelector('.alert-code').textContent,
                           item.querySelector('.alert-message').textContent])};)");
  EXPECT_EQ(alerts["hidden"], false);
  ASSERT_EQ(alerts["items"].size(), 1u) << alerts;
  EXPECT_EQ(alerts["items"][0][0], "MODEL_TIMEOUT");
  EXPECT_EQ(alerts["items"][0][1], "MODEL_TIMEOUT");
  EXPECT_TRUE(alerts["items"][0][2].get<std::string>().starts_with("détecteur ollama en échec : "))
      << alerts;
}

}  // namespace
}  // namespace tavel::testing
