// The input's text field in the real window, driven with real keys and pointer clicks: what the
// user types, deletes and pastes is exactly its value, wherever it lands; keys reach the field
// only while it has the focus; undo and redo give what a text area gives for the same keys; the
// id `input` names the field itself; and the field lays out only the lines in sight, however
// the text arrived and whatever its shape.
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

// 300 lines with empty ones and doubled spaces, so that edits land on several kinds of line.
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

// `lines` log lines, one in `blank_every` followed by an empty line.
std::string log_lines(int lines, int blank_every) {
  std::string text;
  for (int line = 0; line < lines; ++line) {
    text += "2024-03-12T09:42:17Z INFO ligne " + std::to_string(line) + "\n";
    if (line % blank_every == blank_every - 1) text += "\n";
  }
  return text;
}

// Places that edits get wrong: both ends, and the ends and starts of lines, with those of every
// 64th line listed again, so that edits often land far out of sight of the one before.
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

  // Waits until the field holds `expected` (ASCII) and its counter says so.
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

  // How many of the field's lines are in the page: those in sight and a margin around them.
  int lines_laid_out() {
    return run("return document.querySelectorAll('#input .cm-line').length;").get<int>();
  }
};

TEST_F(TextInputE2eTest, KeyboardEditsGiveExactlyTheTypedText) {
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
      case 4: {  // a selection over many lines, replaced by a key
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

TEST_F(TextInputE2eTest, CopyAndCutOfLinesOutOfSightTakeExactlyTheSelectedText) {
  open_page();
  std::string model = starting_text();
  set_value(model);
  const auto line_start = [&](int line) {
    std::size_t at = 0;
    for (int n = 0; n < line; ++n) at = model.find('\n', at) + 1;
    return at;
  };
  // Across a few and many lines, from and to empty lines, the whole text.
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

TEST_F(TextInputE2eTest, LargePasteGoesInWholeAndOnlyItsLinesInSightAreLaidOut) {
  open_page();
  const std::string large = log_lines(7000, 50);
  const std::string before = "debut\nfin";
  set_value(before);
  put_on_clipboard(large);
  select(6, 6);
  press("ctrl+v");
  const std::string expected = "debut\n" + large + "fin";
  expect_value(expected, "large paste");

  // The caret follows the pasted text.
  press("q");
  expect_value("debut\n" + large + "qfin", "typing after the large paste");
  EXPECT_LT(lines_laid_out(), 300);
}

TEST_F(TextInputE2eTest, PlaceholderShowsOnAnEmptyFieldOnly) {
  open_page();
  const std::string shown = "(document.querySelector('#input .cm-placeholder')?.textContent ?? '')";
  const std::string anonymize_placeholder =
      "Collez ici le texte à anonymiser : un log, un fichier de configuration, un mail "
      "d'incident, un prompt.";
  EXPECT_EQ(wait_for(shown + " === " + json(anonymize_placeholder).dump()), true)
      << run("return " + shown + ";");

  page().click("#input");
  EXPECT_EQ(wait_for("document.getElementById('input').contains(document.activeElement)"), true);
  press("Return");
  EXPECT_EQ(wait_for(shown + " === ''"), true) << "an empty line is text";
  press("BackSpace");
  EXPECT_EQ(wait_for(shown + " !== ''"), true)
      << run("const input = document.getElementById('input'); return [input.value, "
             "input.innerHTML];");

  // Each tab has its own placeholder.
  page().click("#tab-restore");
  EXPECT_EQ(wait_for(shown + ".includes('Collez ici la réponse du LLM.')"), true)
      << run("return " + shown + ";");
}

// A click on a button gives it the keys, as with a text area; the webview would otherwise keep
// editing the field's selection and bring the focus back to it.
TEST_F(TextInputE2eTest, KeysReachTheFieldOnlyWhileItHasTheFocus) {
  open_page();
  click_with_pointer("#input");
  press("a");
  press("b");
  expect_value("ab", "typed in the field");
  put_on_clipboard("collé");
  const std::vector<std::string> keys = {"x", "y", "BackSpace", "Delete", "ctrl+v"};

  const auto click_then_keys = [&](const std::string& css, const std::string& focused) {
    click_with_pointer(css);
    EXPECT_EQ(wait_for(focused), true)
        << css << ": " << run("return document.activeElement.outerHTML.slice(0, 120);");
    for (const std::string& key : keys) press(key);
  };

  // A click on the run button runs it on the text as it stood; the keys after it, Space
  // included, go to the button or, once the run has disabled it, to no element. Back in the
  // field, the keys edit it again, and show that none before reached it.
  std::string typed = "ab";
  const std::vector<std::pair<std::string, std::string>> tabs = {{"restore", "Partiel"},
                                                                 {"anonymize", "Complet"}};
  for (const auto& [tab, status] : tabs) {
    click_then_keys("#tab-" + tab, "document.activeElement.id === 'tab-" + tab + "'");
    click_then_keys(".input-panel h2", "document.activeElement === document.body");
    EXPECT_EQ(after_new_output([&] { click_with_pointer("#run"); }), status) << tab;
    EXPECT_EQ(output(), typed) << tab;
    for (const std::string& key : keys) press(key);
    press("space");
    click_with_pointer("#input");
    press("ctrl+End");
    press("c");
    typed += "c";
    expect_value(typed, "typed after the clicks in the " + tab + " tab");
    // A run that Space started came before the typed key: it has begun, and ends here.
    EXPECT_EQ(wait_for("document.getElementById('status').dataset.status !== 'running'"), true);
  }
}

// One case of undo and redo: the keys, from the field's first click on, and what the clipboard
// holds for them.
struct UndoCase {
  std::string name;
  std::string start;
  std::vector<std::string> keys;
  std::string clipboard = "";
};

std::vector<std::string> repeated(const std::string& key, int times) {
  return std::vector<std::string>(static_cast<std::size_t>(times), key);
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> keys;
  for (auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// The same keys go into the field and into a text area of the same page whose Ctrl+Z, Ctrl+Y and
// Ctrl+Shift+Z undo and redo, as they do where an application binds them; both must hold the same
// text and selection as each key comes, and at the end. A case never undoes more steps than it
// made, nor redoes after a new edit: there a text area's undo reaches the page's other edits, and
// its redo stays after a new edit.
TEST_F(TextInputE2eTest, UndoAndRedoGiveWhatATextAreaGives) {
  open_page();
  const std::string lines = log_lines(300, 1000);
  const std::vector<UndoCase> cases = {
      {"typing",
       "journal",
       {"ctrl+End", "a", "b", "space", "c", "ctrl+z", "ctrl+y", "ctrl+z", "d"}},
      {"Return",
       "ab\ncd",
       {"ctrl+Home", "End", "Return", "x", "shift+Return", "ctrl+z", "ctrl+shift+z", "BackSpace"}},
      {"Home and End on indented lines",
       "    cle: valeur\n  autre",
       {"ctrl+Home", "End", "Home", "x", "shift+End", "y", "Down", "End", "Home", "z", "ctrl+z",
        "ctrl+z"}},
      {"BackSpace and Delete",
       "hello\nworld\n",
       {"ctrl+Home", "End", "BackSpace", "BackSpace", "Delete", "Delete", "x", "ctrl+z", "Delete",
        "ctrl+z", "ctrl+y"}},
      {"cut", "one two three",
       joined({{"ctrl+End"},
               repeated("shift+Left", 5),
               {"ctrl+x", "a", "ctrl+z", "ctrl+z"},
               {"ctrl+y"}})},
      {"small paste",
       "avant",
       {"ctrl+End", "ctrl+v", "x", "ctrl+z", "ctrl+z", "ctrl+shift+z", "ctrl+shift+z"},
       "P1\r\nP2\n"},
      {"large paste",
       "debut\nfin",
       {"ctrl+Home", "Down", "ctrl+v", "y", "ctrl+z", "ctrl+z", "ctrl+y"},
       log_lines(7000, 50)},
      {"edit of lines out of sight", lines,
       joined({{"ctrl+Home"},
               repeated("Down", 3),
               repeated("shift+Down", 40),
               {"z", "ctrl+z", "ctrl+y", "ctrl+z"}})},
      {"select-all then typing", "abc\ndef", {"ctrl+a", "x", "y", "ctrl+z", "ctrl+y", "ctrl+z"}},
      {"select-all then Delete",
       "abc\ndef",
       {"ctrl+a", "Delete", "ctrl+z", "ctrl+shift+z", "ctrl+z"}},
      {"word deletion",
       "one two three",
       {"ctrl+End", "ctrl+BackSpace", "ctrl+BackSpace", "ctrl+z", "x", "ctrl+z"}},
  };
  // Each field's text and selection as every key but a modifier arrives, that is, as the keys
  // before it left them: the text as its length and a hash. Escape, which neither field acts on,
  // ends a field's keys.
  run(R"(
    const hash = (text) => {
      let value = 0x811c9dc5;
      for (let i = 0; i < text.length; ++i) value = Math.imul(value ^ text.charCodeAt(i), 16777619);
      return value >>> 0;
    };
    document.addEventListener('keydown', (event) => {
      const field = event.target;
      const trace = window.traces?.[field.id];
      if (trace === undefined || event.key === 'Control' || event.key === 'Shift') return;
      trace.push([field.value.length, hash(field.value), field.selectionStart, field.selectionEnd]);
      if (event.key === 'Escape') window.finished[field.id] = true;
    }, true);
    return null;)");
  for (const UndoCase& undo_case : cases) {
    SCOPED_TRACE(undo_case.name);
    set_value(undo_case.start);
    page().execute(R"(
      document.getElementById('reference')?.remove();
      const area = document.createElement('textarea');
      area.id = 'reference';
      area.value = arguments[0];
      area.style.cssText = 'position: fixed; top: 80px; right: 40px; width: 480px; ' +
          'height: 560px; z-index: 9; font: 13px monospace; white-space: pre';
      area.addEventListener('keydown', (event) => {
        if (!event.ctrlKey) return;
        const redo = event.code === 'KeyY' || (event.code === 'KeyZ' && event.shiftKey);
        if (event.code !== 'KeyZ' && !redo) return;
        event.preventDefault();
        document.execCommand(redo ? 'redo' : 'undo');
      });
      document.body.append(area);
      window.traces = {input: [], reference: []};
      window.finished = {input: false, reference: false};
      return null;)",
                   json::array({undo_case.start}));
    if (!undo_case.clipboard.empty()) put_on_clipboard(undo_case.clipboard);
    // One field at a time: a click may overtake keys that the page has not taken yet.
    for (const std::string field : {"input", "reference"}) {
      click_with_pointer("#" + field);
      ASSERT_EQ(wait_for("document.activeElement.id === '" + field + "'"), true);
      for (const std::string& key : undo_case.keys) press(key);
      press("Escape");
      ASSERT_EQ(wait_for("window.finished." + field, std::chrono::seconds(60)), true) << field;
    }
    // The first key meets the caret where each field's click left it.
    const json traces =
        run("return [window.traces.input.slice(1), window.traces.reference.slice(1)];");
    EXPECT_EQ(traces[0], traces[1]) << "field, then text area";
    EXPECT_EQ(run("return document.getElementById('input').value === "
                  "document.getElementById('reference').value;"),
              true);
  }
}

TEST_F(TextInputE2eTest, TheIdNamesTheFieldItself) {
  open_page();
  // WebDriver finds a field to type into under the id, as it found the text area.
  set_value("ancien texte");
  page().type("#input", "neuf texte");
  expect_value("neuf texte", "typed through WebDriver");
  EXPECT_EQ(run(R"(
    const field = document.getElementById('input');
    return [document.activeElement === field, field.getAttribute('role'),
            field.getAttribute('aria-multiline'), field.isContentEditable, field.spellcheck,
            field.getAttribute('autocorrect'), field.getAttribute('autocapitalize')];)"),
            json({true, "textbox", "true", true, false, "off", "off"}));
  // The output's monospace type, and lines wrapped with every space kept, by the editor's own
  // style rule, which the page's content-security policy lets in.
  const json looks = run(R"(
    return ['input', 'output'].map((id) => {
      const style = getComputedStyle(document.getElementById(id));
      return [style.fontFamily, style.fontSize, style.whiteSpace];
    });)");
  EXPECT_EQ(looks[0][0], looks[1][0]);
  EXPECT_EQ(looks[0][1], looks[1][1]);
  EXPECT_EQ(looks[0][2], "break-spaces");
}

// Text that came by pastes of about 60 KB, and a double-spaced text, keep few lines laid out;
// keys at their start, middle and end give exactly the typed text.
TEST_F(TextInputE2eTest, TextOfEveryShapeKeepsOnlyTheLinesInSightLaidOut) {
  open_page();
  const auto type_at_three_places = [&](std::string& model, const std::string& shape) {
    press("ctrl+Home");
    press("q");
    model.insert(0, "q");
    const std::size_t middle = model.size() / 2;
    select(middle, middle);
    press("q");
    model.insert(middle, "q");
    press("ctrl+End");
    press("q");
    model += "q";
    expect_value(model, shape + ": typing at the start, the middle and the end");
    EXPECT_LT(lines_laid_out(), 300) << shape;
  };

  click_with_pointer("#input");
  std::string pasted;
  for (int piece = 0; piece < 4; ++piece) {
    const std::string text = log_lines(1650, 1000);  // about 60 KB
    put_on_clipboard(text);
    press("ctrl+v");
    pasted += text;
    expect_value(pasted, "paste " + std::to_string(piece));
  }
  type_at_three_places(pasted, "pasted");

  std::string double_spaced = log_lines(4000, 1);
  set_value(double_spaced);
  page().click("#input");
  type_at_three_places(double_spaced, "double-spaced");
}

}  // namespace
}  // namespace tavel::testing
