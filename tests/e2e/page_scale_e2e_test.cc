// The page with a long result and under reduced motion: everything it shows and lets the user do
// stays whole when only what is in sight is laid out and faded in.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "page_fixture.h"

namespace tavel::testing {
namespace {

using nlohmann::json;

// `count` highlights: log lines that each carry an IPv4 address and an e-mail address.
std::string log_with_highlights(int count) {
  std::string text;
  for (int i = 0; i < count / 2; ++i) {
    text += "2024-03-12T09:42:17Z INFO request from 10." + std::to_string(i >> 16 & 255) + "." +
            std::to_string(i >> 8 & 255) + "." + std::to_string(i & 255) + " user=jdupont" +
            std::to_string(i) + "@acme-logistique.fr status=200\n";
  }
  return text;
}

// A script body that focuses `target`, a highlight far down, and goes on once the output panel
// has stopped scrolling to it: a scroll closes the card that a key would open.
std::string focus_once_still(const std::string& target) {
  return R"(
    const output = document.getElementById('output');
    let scrolled = true;
    output.addEventListener('scroll', () => scrolled = true);
    )" + target +
         R"(.focus();
    while (scrolled) {
      scrolled = false;
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    })";
}

TEST_F(PageE2eTest, LongResultGetsEveryHighlightInReadingOrder) {
  constexpr int kHighlights = 12'000;
  open_page();
  paste_into_input(log_with_highlights(kHighlights));
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
  EXPECT_THAT(text_of("output-meta"), ::testing::MatchesRegex("12000 substitutions — [0-9]+ ms"));
  EXPECT_EQ(run(R"(return [...document.querySelectorAll('#legend [data-family]')].map(
                       (entry) => [entry.dataset.family, Number(entry.dataset.count)]);)"),
            json::parse(R"([["network", 6000], ["contact", 6000]])"));

  // Far from sight, highlights may come a few frames later; then every one is there, in reading
  // order, a collapsed button with its place in the fade.
  EXPECT_EQ(wait_for("document.querySelectorAll('#output mark').length === 12000",
                     std::chrono::seconds(60)),
            true)
      << run("return document.querySelectorAll('#output mark').length;");
  EXPECT_EQ(run(R"(
    const marks = [...document.querySelectorAll('#output mark')];
    return marks.filter((mark, i) =>
        mark.dataset.family !== (i % 2 === 0 ? 'network' : 'contact') ||
        mark.dataset.index !== String(Math.min(i, 40)) || mark.getAttribute('role') !== 'button' ||
        mark.tabIndex !== 0 || mark.getAttribute('aria-expanded') !== 'false' ||
        !(i % 2 === 0 ? /^\d+\.\d+\.\d+\.\d+$/ : /^user\d+@domain1\.example$/)
             .test(mark.textContent) ||
        mark.textContent.startsWith('10.')).length;)"),
            0);
  // Only the first screens fade in.
  const json fading = run(R"(
    const marks = [...document.querySelectorAll('#output mark')];
    const fading = marks.filter((mark) => mark.hasAttribute('data-fade'));
    return {count: fading.length, first: fading.every((mark, i) => mark === marks[i])};)");
  EXPECT_GT(fading["count"].get<int>(), 40) << fading;
  EXPECT_LT(fading["count"].get<int>(), 1000) << fading;
  EXPECT_EQ(fading["first"], true);

  // The text shown is the result's text exactly: copying it gives the same.
  const std::string shown = output();
  EXPECT_FALSE(shown.find("acme-logistique") != std::string::npos);
  press("ctrl+shift+c");
  expect_toast("Copié. Le presse-papier sera vidé dans 60 s.");
  EXPECT_EQ(clipboard(), shown);

  // The last highlight, far down, opens its card like the first.
  run_async(focus_once_still("[...document.querySelectorAll('#output mark')].pop()") +
            "return null;");
  press("Return");
  EXPECT_EQ(wait_for("document.activeElement?.dataset.row === 'origin'"), true);
  EXPECT_EQ(tooltip_rows()["type"], "Adresse e-mail");
}

TEST_F(PageE2eTest, SelectionInABlockStillPlainSurvivesItsHighlights) {
  open_page();
  paste_into_input(log_with_highlights(12'000));
  // As the new result comes in, before any frame, a selection is made inside the last block,
  // still plain text far out of sight. The focus goes to the output first, as with a user's
  // selection: the input's editor keeps the selection in itself while it has the focus.
  run(R"(
    const output = document.getElementById('output');
    new MutationObserver((records, observer) => {
      const box = output.lastElementChild;
      if (!box?.matches('.output-block')) return;
      observer.disconnect();
      const plain = box.firstChild;
      output.focus({preventScroll: true});
      getSelection().setBaseAndExtent(plain, 5, plain, plain.length - 5);
      window.held = {box, plain: box.childNodes.length === 1 && box.querySelector('mark') === null,
                     text: box.textContent, selected: getSelection().getRangeAt(0).toString()};
    }).observe(output, {childList: true});
    return null;)");
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
  EXPECT_EQ(run("return window.held?.plain;"), true);

  // Every other block gets its highlights; the selected one keeps its text and the selection
  // all it held.
  EXPECT_EQ(wait_for(R"([...document.querySelectorAll('#output .output-block')].every(
                         (box) => box === window.held.box || box.querySelector('mark')))",
                     std::chrono::seconds(60)),
            true);
  EXPECT_EQ(run(R"(
    const range = getSelection().rangeCount > 0 ? getSelection().getRangeAt(0) : null;
    return [range?.toString() === window.held.selected,
            window.held.box.querySelector('mark') === null];)"),
            json({true, true}));

  // Once the selection collapses, that block gets its highlights too, its text unchanged.
  run("getSelection().collapseToEnd(); return null;");
  EXPECT_EQ(wait_for("document.querySelectorAll('#output mark').length === 12000"), true)
      << run("return document.querySelectorAll('#output mark').length;");
  EXPECT_EQ(run("return window.held.box.textContent === window.held.text;"), true);
}

TEST_F(PageE2eTest, FocusAfterKeepValueFindsTheNextHighlightFarDownALongResult) {
  open_page();
  paste_into_input(log_with_highlights(12'000));
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
  ASSERT_EQ(wait_for("document.querySelectorAll('#output mark').length === 12000",
                     std::chrono::seconds(60)),
            true);

  // The last address refuses its substitution; the new result's blocks that far down are still
  // plain text when the focus comes back.
  const json last =
      run_async("const marks = [...document.querySelectorAll('#output mark')];" +
                focus_once_still("marks.at(-2)") + "return marks.at(-1).textContent;");
  press("Return");
  EXPECT_EQ(wait_for("document.activeElement?.dataset.row === 'origin'"), true);
  press("Tab");
  EXPECT_EQ(wait_for("document.activeElement.dataset.action === 'keep-value'"), true)
      << run("return document.activeElement.outerHTML.slice(0, 120);");
  EXPECT_EQ(after_new_output([&] { press("Return"); }), "Complet");
  EXPECT_EQ(wait_for("document.activeElement !== document.body"), true);
  EXPECT_EQ(run(R"(
    const focused = document.activeElement;
    return [focused.tagName, focused.matches('#output mark') ? focused.textContent : null];)"),
            json({"MARK", last}));
}

TEST_F(PageE2eTest, ReducedMotionAnimatesNothing) {
  // The desktop asks for reduced motion (GTK's own setting, which the webview follows).
  const std::filesystem::path gtk =
      std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "gtk-3.0";
  std::filesystem::create_directories(gtk);
  std::ofstream(gtk / "settings.ini") << "[Settings]\ngtk-enable-animations=false\n";
  open_page();
  EXPECT_EQ(run("return matchMedia('(prefers-reduced-motion: reduce)').matches;"), true);

  paste_into_input(log_with_highlights(200));
  EXPECT_EQ(after_new_output([&] { press("ctrl+Return"); }), "Complet");
  EXPECT_EQ(run(R"(
    const styles = [...document.querySelectorAll('#output mark, .status-dot, .quiet')]
                       .map((element) => getComputedStyle(element));
    return [document.getAnimations().length,
            styles.filter((style) => style.animationName !== 'none' ||
                                     style.transitionDuration !== '0s').length];)"),
            json({0, 0}));
}

}  // namespace
}  // namespace tavel::testing
