// Faults of the page found in use, each guarded in the real window: the footer's session counter
// after the settings renew the mapping, the keyboard focus after "Ne pas masquer" and past an
// open tooltip, multi-line and overlong messages in toasts, toasts over the settings sheet, an
// idle window that ended.
#include <chrono>
#include <string>

#include "page_fixture.h"

namespace tavel::testing {
namespace {

using nlohmann::json;

const std::string kNote =
    "Le serveur 10.24.8.15 ne répond plus ; écrire à claire.martin@acme-logistique.fr.";

constexpr char kSheetOpen[] = "document.querySelector('[data-settings-layer]') !== null";
constexpr char kSheetClosed[] = "document.querySelector('[data-settings-layer]') === null";
constexpr char kBaseDomain[] = "[data-field=\"substitutes.base_domain\"]";

// The focused element as [tag, text], the text only for highlights.
constexpr char kFocused[] = R"(
  const focused = document.activeElement;
  return [focused?.tagName ?? null,
          focused?.matches('#output mark') ? focused.textContent : null];)";

// The bug: about 10 s after its start without a command, the sanitizer build ended: JavaScriptCore,
// releasing a context, ran the executable's instrumented copy of a libstdc++ function and its
// type check aborted. Watched a minute for its end, the window then still runs what the user types.
TEST_F(PageE2eTest, AnIdleWindowStaysUpAndAnswersAMinuteLater) {
  open_page();
  const pid_t application = page().application_pid();
  ASSERT_FALSE(eventually([&] { return process_gone(application); }, std::chrono::minutes(1)))
      << "the application ended while idle";
  paste_into_input(kNote);
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
}

TEST_F(PageE2eTest, SessionCounterFollowsSettingsThatRenewTheMapping) {
  open_page();
  paste_into_input(kNote);
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
  EXPECT_EQ(wait_for("document.getElementById('session-info').textContent === "
                     "'2 substitutions en mémoire'"),
            true)
      << text_of("session-info");

  // A new base domain renews the mapping: the counter says so at once.
  page().click("#open-settings");
  ASSERT_EQ(wait_for(kSheetOpen), true);
  page().type(kBaseDomain, "exemple.test");
  page().click("[data-action=\"save\"]");
  expect_toast("Réglages enregistrés.");
  EXPECT_EQ(wait_for("document.getElementById('session-info').textContent === 'Session vide'"),
            true)
      << text_of("session-info");

  // So does an import that changes it again.
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
  EXPECT_EQ(wait_for("document.getElementById('session-info').textContent !== 'Session vide'"),
            true);
  put_on_clipboard("[substitutes]\nbase_domain = \"autre.test\"\n");
  page().click("#open-settings");
  ASSERT_EQ(wait_for(kSheetOpen), true);
  page().click("[data-action=\"import\"]");
  expect_toast("Réglages importés et appliqués.");
  EXPECT_EQ(wait_for("document.getElementById('session-info').textContent === 'Session vide'"),
            true)
      << text_of("session-info");
}

TEST_F(PageE2eTest, FocusAfterKeepValueGoesToTheNextHighlight) {
  open_page();
  paste_into_input(
      "hôte 10.24.8.15, copie 10.24.8.15, contact claire.martin@acme-logistique.fr, "
      "fin.");
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
  EXPECT_EQ(marks(), json::parse(R"([["192.0.2.10", "network"], ["192.0.2.10", "network"],
                                     ["user1@domain1.example", "contact"]])"));

  // The keyboard opens the first address's card and refuses the substitution.
  run("document.querySelector('#output mark').focus(); return null;");
  press("Return");
  EXPECT_EQ(wait_for("document.activeElement?.dataset.row === 'origin'"), true);
  press("Tab");
  EXPECT_EQ(wait_for("document.activeElement.dataset.action === 'keep-value'"), true)
      << run("return document.activeElement.outerHTML.slice(0, 120);");
  EXPECT_EQ(after_new_output([&] { press("Return"); }), "Complet");
  EXPECT_EQ(marks(), json::parse(R"([["user1@domain1.example", "contact"]])"));

  // Both addresses are in clear now; the focus is on what came next, not lost on the page.
  EXPECT_EQ(wait_for("document.activeElement !== document.body"), true);
  EXPECT_EQ(run(kFocused), json({"MARK", "user1@domain1.example"}));
}

TEST_F(PageE2eTest, TabbingPastAnOpenTooltipClosesIt) {
  open_page();
  paste_into_input(kNote);
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
  constexpr char kClosed[] =
      "document.querySelector('.tooltip') === null && "
      "document.querySelector('#output mark[aria-expanded=\"true\"]') === null";

  // Opened from the keyboard: Tab goes through the card, then on to the next highlight.
  run("document.querySelector('#output mark').focus(); return null;");
  press("Return");
  EXPECT_EQ(wait_for("document.activeElement?.dataset.row === 'origin'"), true);
  press("Tab");
  press("Tab");
  EXPECT_EQ(wait_for(kClosed), true);
  EXPECT_EQ(run(kFocused), json({"MARK", "user1@domain1.example"}));

  // Shift+Tab out of the card goes back to its highlight.
  press("Return");
  EXPECT_EQ(wait_for("document.activeElement?.dataset.row === 'origin'"), true);
  press("shift+Tab");
  EXPECT_EQ(wait_for(kClosed), true);
  EXPECT_EQ(run(kFocused), json({"MARK", "user1@domain1.example"}));

  // Opened by a click: tabbing away from its highlight closes it too.
  open_tooltip("192.0.2.10");
  press("Tab");
  EXPECT_EQ(wait_for(kClosed), true);
  EXPECT_EQ(run(kFocused), json({"MARK", "user1@domain1.example"}));
}

// The open toast: its lines and its box.
constexpr char kToast[] = R"(
  const toast = document.querySelector('.toast');
  if (!toast) return null;
  const box = toast.getBoundingClientRect();
  return {lines: toast.textContent.split('\n'), whiteSpace: getComputedStyle(toast).whiteSpace,
          inside: box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 &&
                  box.right <= innerWidth};)";

TEST_F(PageE2eTest, MultiLineWarningKeepsItsLinesAndCutsAnOverlongLine) {
  // A settings file whose only line is too long and unreadable: the warning quotes it whole.
  write_settings("mode = \"" + std::string(300'000, 'x'));
  open_page();
  const json toast = run(kToast);
  ASSERT_TRUE(toast.is_object());
  const auto& lines = toast["lines"];
  ASSERT_GE(lines.size(), 5u) << toast;
  EXPECT_TRUE(lines[0].get<std::string>().starts_with(
      "réglages illisibles (TOML parse error at line 1, column "))
      << lines[0];
  const std::string quoted = lines[2].get<std::string>();
  EXPECT_TRUE(quoted.starts_with("1 | mode = \"xxxx")) << quoted;
  EXPECT_TRUE(quoted.ends_with("…")) << quoted.size();
  for (const auto& line : lines) EXPECT_LE(line.get<std::string>().size(), 3u * 160) << line;
  EXPECT_TRUE(lines.back().get<std::string>().ends_with(") : valeurs par défaut appliquées"))
      << lines.back();
  EXPECT_EQ(toast["whiteSpace"], "pre-wrap");
  EXPECT_EQ(toast["inside"], true) << toast;
}

TEST_F(PageE2eTest, ToastsInTheSettingsSheetHideNoControl) {
  open_page();
  // A low window: the sheet takes its whole height, its foot at the bottom.
  resize_window(900, 560);
  page().click("#open-settings");
  ASSERT_EQ(wait_for(kSheetOpen), true);
  // Two long messages: a refused import, five lines pointing at a column, and a refused save.
  // The controls that the toast covers, in the part of each that its scrolling body shows.
  const auto expect_no_control_hidden = [&](const char* when) {
    const json hidden = run(R"(
      const toast = document.querySelector('.toast').getBoundingClientRect();
      const body = document.querySelector('[data-sheet-body]').getBoundingClientRect();
      const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom &&
                                b.top < a.bottom;
      return [...document.querySelectorAll(
                  '[data-settings-layer] :is(button, input, select, textarea)')]
          .filter((control) => {
            const box = control.getBoundingClientRect();
            const scrolled = control.closest('[data-sheet-body]') !== null;
            return overlap(box, toast) && (!scrolled || overlap(box, body) && overlap(body, toast));
          })
          .map((control) => control.dataset.action ?? control.dataset.field ?? control.tagName);)");
    EXPECT_EQ(hidden, json::array()) << when;
  };
  put_on_clipboard("mode = \"deterministic\"\n[entropy]\nthreshold = \"haut\"\n");
  page().click("[data-action=\"import\"]");
  EXPECT_EQ(wait_for("document.querySelector('.toast')?.textContent.startsWith('Import refusé')"),
            true);
  EXPECT_EQ(run("return document.querySelector('.toast').textContent.split('\\n').length;"), 5);
  expect_no_control_hidden("import refused: ");
  save_screenshot("settings-sheet-toast");
  page().type("[data-field=\"entropy.threshold\"]", "9");
  page().click("[data-action=\"save\"]");
  expect_toast(
      "Réglages refusés : configuration invalide : le seuil d'entropie doit être compris entre 0 "
      "et 8 bits par caractère");
  expect_no_control_hidden("save refused: ");

  // A toast shown as the sheet closes stays in the window.
  page().type("[data-field=\"entropy.threshold\"]", "4");
  page().click("[data-action=\"save\"]");
  expect_toast("Réglages enregistrés.");
  EXPECT_EQ(wait_for(kSheetClosed), true);
  EXPECT_EQ(text(".toast"), "Réglages enregistrés.");
}

}  // namespace
}  // namespace tavel::testing
