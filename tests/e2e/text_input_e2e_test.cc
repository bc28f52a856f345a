// The input's text field in the real window: what the user types, deletes and pastes with the
// keyboard is exactly its value, across the blocks of lines it keeps a text in; a large paste
// goes in whole, split into small blocks; the placeholder shows on an empty field only.
#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "page_fixture.h"
#include "support/child_process.h"

namespace tavel::testing {
namespace {

using nlohmann::json;

// 300 lines with empty ones and doubled spaces, so that blocks end on several kinds of line.
std::string starting_text() {
  std::string text;
  for (int line = 0; line < 300; ++line) {
    if (line % 7 == 3) {
      text += "\n";
    } else {
      text += "ligne " + std::to_string(line) + "  fin\n";
    }
  }
  return text + "derniere";
}

// Places that edits get wrong: both ends, and the ends and starts of lines, with those around
// the field's blocks of 64 lines listed again so that they are picked more often.
std::vector<std::size_t> sensitive_offsets(const std::string& text) {
  std::vector<std::size_t> offsets = {0, text.size()};
  std::size_t line = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    const int copies = (line % 64 == 63 || line % 64 == 0) ? 40 : 1;
    offsets.insert(offsets.end(), copies, at);
    offsets.insert(offsets.end(), copies, at + 1);
    ++line;
  }
  return offsets;
}

class TextInputE2eTest : public PageE2eTest {
 protected:
  // Sets the field's text by script, as a program would, and lets the page see the change.
  void set_value(const std::string& text) {
    page().execute(
        "const input = document.getElementById('input'); input.value = arguments[0];"
        "input.dispatchEvent(new Event('input', {bubbles: true})); return null;",
        json::array({text}));
  }

  void select(std::size_t start, std::size_t end) {
    run("const input = document.getElementById('input'); input.focus(); input.setSelectionRange(" +
        std::to_string(start) + ", " + std::to_string(end) + "); return null;");
  }

  // Waits until the field holds `expected` and its counter says so.
  void expect_value(const std::string& expected, const std::string& step) {
    const std::string value = "document.getElementById('input').value";
    if (wait_for(value + " === " + json(expected).dump()) != true) {
      const std::string actual = run("return " + value + ";").get<std::string>();
      const auto differ =
          std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
      const std::size_t at = static_cast<std::size_t>(differ.first - actual.begin());
      const std::size_t from = at < 80 ? 0 : at - 80;
      ADD_FAILURE() << step << ": the value differs from offset " << at
                    << "\nvalue:    " << json(actual.substr(from, 160)).dump()
                    << "\nexpected: " << json(expected.substr(from, 160)).dump();
    }
    const std::string unit = expected.size() < 2 ? " caractère" : " caractères";
    EXPECT_EQ(text_of("input-meta"), std::to_string(expected.size()) + unit) << step;
  }
};

TEST_F(TextInputE2eTest, KeyboardEditsAcrossBlocksGiveExactlyTheTypedText) {
  open_page();
  std::string model = starting_text();
  set_value(model);
  expect_value(model, "set by script");

  std::mt19937 random(20261215);
  const auto pick = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound)(random);
  };
  for (int step = 0; step < 60; ++step) {
    const std::vector<std::size_t> places = sensitive_offsets(model);
    const std::size_t at = places[pick(places.size() - 1)];
    const std::string name = "step " + std::to_string(step) + " at " + std::to_string(at);
    switch (step % 6) {
      case 0:  // a word with a double space
        select(at, at);
        for (const char* key : {"x", "space", "space", "y"}) press(key);
        model.insert(at, "x  y");
        expect_value(model, name + ": typing");
        break;
      case 1:  // a new line
        select(at, at);
        press("Return");
        model.insert(at, 1, '\n');
        expect_value(model, name + ": Return");
        break;
      case 2:  // joins a line to the one before, or the first line loses nothing
        select(at, at);
        press("BackSpace");
        if (at > 0) model.erase(at - 1, 1);
        expect_value(model, name + ": BackSpace");
        break;
      case 3:  // joins the next line, or the end loses nothing
        select(at, at);
        press("Delete");
        if (at < model.size()) model.erase(at, 1);
        expect_value(model, name + ": Delete");
        break;
      case 4: {  // a selection across blocks, replaced by a key
        const std::size_t end = std::min(model.size(), at + 1 + pick(3000));
        select(at, end);
        press("z");
        model.replace(at, end - at, 1, 'z');
        expect_value(model, name + ": replacing a selection");
        break;
      }
      case 5: {  // a paste over a selection, with CR LF and a trailing line break
        const std::size_t end = std::min(model.size(), at + pick(200));
        put_on_clipboard("P1\r\n\r\nP2\n");
        select(at, end);
        press("ctrl+v");
        model.replace(at, end - at, "P1\n\nP2\n");
        expect_value(model, name + ": paste");
        break;
      }
    }
    if (HasFailure()) break;
  }

  // Everything selected and deleted leaves an empty field; typing starts it again.
  page().click("#input");
  press("ctrl+a");
  press("Delete");
  expect_value("", "all deleted");
  press("Return");
  press("a");
  expect_value("\na", "typed in the emptied field");
}

TEST_F(TextInputE2eTest, CopyAndCutAcrossBlocksTakeExactlyTheSelectedText) {
  open_page();
  std::string model = starting_text();
  set_value(model);
  const auto line_start = [&](int line) {
    std::size_t at = 0;
    for (int n = 0; n < line; ++n) at = model.find('\n', at) + 1;
    return at;
  };
  // Across one and several blocks, from and to empty lines, the whole text.
  const std::vector<std::pair<std::size_t, std::size_t>> copied = {
      {line_start(60), line_start(70)},
      {line_start(63) + 3, line_start(64) + 2},
      {line_start(3), line_start(200) - 1},
      {line_start(10), line_start(129)},
      {0, model.size()},
  };
  for (const auto& [start, end] : copied) {
    put_on_clipboard("avant");
    select(start, end);
    press("ctrl+c");
    EXPECT_TRUE(
        eventually([&] { return clipboard() == model.substr(start, end - start); }, kChangeTimeout))
        << start << "–" << end << " copied as " << json(clipboard()).dump();
  }
  for (const auto& [start, end] : {copied[1], copied[0]}) {
    select(start, end);
    press("ctrl+x");
    const std::string cut = model.substr(start, end - start);
    model.erase(start, end - start);
    expect_value(model, "cut " + std::to_string(start));
    EXPECT_TRUE(eventually([&] { return clipboard() == cut; }, kChangeTimeout))
        << "cut as " << json(clipboard()).dump();
  }
}

TEST_F(TextInputE2eTest, LargePasteGoesInWholeAsSmallBlocks) {
  open_page();
  std::string large;
  for (int line = 0; large.size() < 300'000; ++line) {
    large +=
        "2024-03-12T09:42:17Z INFO ligne " + std::to_string(line) + (line % 50 ? "\n" : "\n\n");
  }
  const std::string before = "debut\nfin";
  set_value(before);
  put_on_clipboard(large);
  select(6, 6);
  press("ctrl+v");
  const std::string expected = "debut\n" + large + "fin";
  expect_value(expected, "large paste");

  // The caret follows the pasted text, and no block is much larger than its limit, so a key
  // lays out little.
  press("q");
  const std::string typed = "debut\n" + large + "qfin";
  expect_value(typed, "typing after the large paste");
  const json blocks = run(R"(
    const lines = document.querySelector('#input .text-input-lines');
    const sizes = [...lines.children].map((block) => block.textContent.length);
    return [sizes.length, Math.max(...sizes)];)");
  EXPECT_GT(blocks[0].get<int>(), 50);
  EXPECT_LT(blocks[1].get<int>(), 4096 + 200);

  // Undo has nothing of the replaced text to bring back into the new one.
  press("ctrl+z");
  press("ctrl+z");
  expect_value(typed, "undo after the large paste");
}

TEST_F(TextInputE2eTest, PlaceholderShowsOnAnEmptyFieldOnly) {
  open_page();
  const std::string shown =
      "getComputedStyle(document.getElementById('input'), '::before').content";
  const std::string anonymize_placeholder =
      "Collez ici le texte à anonymiser : un log, un fichier de configuration, un mail "
      "d'incident, un prompt.";
  EXPECT_EQ(wait_for(shown + " === " + json(json(anonymize_placeholder).dump()).dump()), true)
      << run("return " + shown + ";");

  page().click("#input");
  EXPECT_EQ(wait_for("document.getElementById('input').contains(document.activeElement)"), true);
  press("Return");
  EXPECT_EQ(wait_for(shown + " === 'none'"), true) << "an empty line is text";
  press("BackSpace");
  EXPECT_EQ(wait_for(shown + " !== 'none'"), true) << run(
      "const input = document.getElementById('input'); return [input.value, input.innerHTML];");

  // Each tab has its own placeholder.
  page().click("#tab-restore");
  EXPECT_EQ(wait_for(shown + ".includes('Collez ici la réponse du LLM.')"), true)
      << run("return " + shown + ";");
}

}  // namespace
}  // namespace tavel::testing
