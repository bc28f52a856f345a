/*
 * Drives the application's page for the end-to-end tests: `open_page` creates the WebDriver
 * session, and every other page helper dereferences `page_`, so it must run first. Scripts run in
 * the page through `run`, and `wait_for` polls a script expression until it is truthy. The
 * expectation helpers build on those two and compare what the page shows. Keys, pointer moves and
 * clipboard reads go through xdotool and xclip run as child processes. Settings files and
 * screenshots are read and written on disk.
 */
#include "page_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/child_process.h"
#include "support/xclip_clipboard.h"

namespace tavel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Start-up can take longer than a single change, so the first wait gets thirty seconds rather than
// `kChangeTimeout`'s ten.
constexpr auto kPageTimeout = 30s;

// Loosely follows JavaScript truthiness so that `wait_for` can poll any expression: false, 0, ""
// and null count as not yet, while any array or object, even an empty one, counts as done.
bool truthy(const json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) return !value.get<std::string>().empty();
  return !value.is_null();
}

}  // namespace

void PageE2eTest::open_page() {
  page_ = std::make_unique<WebDriverSession>(TAVEL_APP, std::vector<std::string>{});
  // The version comes with the first answers, the detector line with the last start-up call.
  ASSERT_EQ(wait_for(R"(document.getElementById('version-info').textContent !== '' &&
                        document.getElementById('backend-info').textContent !==
                            'Détection déterministe')",
                     kPageTimeout),
            true)
      << "the page did not finish its start";
  // Toasts are short-lived: every one shown is recorded as it appears, in the window or in a
  // dialog, once (a toast moves to the window when its dialog closes).
  run(R"(
    window.toastsSeen = [];
    const recorded = new WeakSet();
    new MutationObserver((changes) => {
      for (const change of changes) {
        for (const node of change.addedNodes) {
          if (!node.classList?.contains('toast') || recorded.has(node)) continue;
          recorded.add(node);
          window.toastsSeen.push(node.textContent);
        }
      }
    }).observe(document.body, {childList: true, subtree: true});
    return null;)");
}

json PageE2eTest::run(const std::string& body) { return page_->execute(body); }

json PageE2eTest::run_async(const std::string& body) { return page_->execute_async(body); }

json PageE2eTest::text(const std::string& css) {
  return page_->execute("return document.querySelector(arguments[0])?.textContent ?? null;",
                        json::array({css}));
}

std::string PageE2eTest::text_of(const std::string& id) {
  const json found = text("#" + id);
  EXPECT_TRUE(found.is_string()) << "no element " << id;
  return found.is_string() ? found.get<std::string>() : "";
}

json PageE2eTest::wait_for(const std::string& expression, std::chrono::milliseconds timeout) {
  json last;
  eventually(
      [&] {
        // The parentheses keep a multi-line expression whole; a bare `return` followed by a line
        // break would make the script answer undefined.
        last = run("return (" + expression + ");");
        return truthy(last);
      },
      timeout);
  // Answers the last value seen, even when the time ran out, and never fails the test itself:
  // callers compare it with true or test its type to report a failure.
  return last;
}

void PageE2eTest::expect_toast(const std::string& expected) {
  json seen;
  const bool shown = eventually(
      [&] {
        seen = run("return window.toastsSeen;");
        // The search starts after the toast matched last, so a repeated toast must appear again,
        // and toasts between are passed over. With ["A","B","A"] and nothing checked, expecting
        // "A" matches index 0 and leaves 1; a second "A" then matches index 2 and leaves 3.
        for (std::size_t i = toasts_checked_; i < seen.size(); ++i) {
          if (seen[i] != expected) continue;
          toasts_checked_ = i + 1;
          return true;
        }
        return false;
      },
      kChangeTimeout);
  EXPECT_TRUE(shown) << "expected the toast \"" << expected << "\"; toasts so far: " << seen;
}

void PageE2eTest::expect_screen(const json& expected) {
  const json shown = run(R"(
    const byId = (id) => document.getElementById(id);
    return {title: document.title,
            tab: document.querySelector('[role="tab"][aria-selected="true"]')?.textContent ?? null,
            run: byId('run').querySelector('.run-label').textContent,
            shortcut: byId('run-shortcut').textContent,
            placeholder: byId('input').placeholder,
            input_meta: byId('input-meta').textContent,
            status: byId('status-label').textContent,
            output_meta: byId('output-meta').textContent,
            copy_enabled: !byId('copy').disabled,
            empty_title: byId('output').querySelector('.empty-title')?.textContent ?? null,
            legend_shown: !byId('legend').hidden,
            alerts_shown: !byId('alerts').hidden,
            session: byId('session-info').textContent,
            backend: byId('backend-info').textContent,
            version: byId('version-info').textContent,
            report: byId('report').textContent};)");
  // Only the keys that `expected` names are compared. A key the page does not report becomes null,
  // and its own failure names it.
  json compared = json::object();
  for (const auto& [name, value] : expected.items()) {
    EXPECT_TRUE(shown.contains(name)) << "the screen has no " << name;
    compared[name] = shown.value(name, json());
  }
  EXPECT_EQ(compared, expected);
}

void PageE2eTest::paste_into_input(const std::string& text) {
  put_on_clipboard(text);
  page_->click("#input");
  press("ctrl+a");
  press("ctrl+v");
  // The JSON dump quotes and escapes `text`, so the page reads it as a string literal.
  EXPECT_EQ(wait_for("document.getElementById('input').value === " + json(text).dump()), true)
      << "the paste did not reach the input";
}

std::string PageE2eTest::after_new_output(const std::function<void()>& action) {
  // The output's first child is kept before the action, so that a rebuild is seen by identity,
  // even when the new text is the same as the old.
  run("window.previousOutput = document.getElementById('output').firstChild; return null;");
  action();
  // The && chain yields the status label once both conditions hold and false before then; an empty
  // label also counts as not yet.
  const json status = wait_for(R"(
    document.getElementById('output').firstChild !== window.previousOutput &&
        document.getElementById('status').dataset.status !== 'running' &&
        document.getElementById('status-label').textContent)");
  EXPECT_TRUE(status.is_string()) << "no new output";
  return status.is_string() ? status.get<std::string>() : "";
}

json PageE2eTest::marks() {
  return run(R"(
    return [...document.querySelectorAll('#output mark')].map(
        (mark) => [mark.textContent, mark.dataset.family]);)");
}

std::string PageE2eTest::mark_showing(const std::string& substitute) {
  const json id = page_->execute(R"(
    const mark = [...document.querySelectorAll('#output mark')].find(
        (mark) => mark.textContent === arguments[0]);
    return mark ? mark.dataset.entityId : null;)",
                                 json::array({substitute}));
  EXPECT_TRUE(id.is_string()) << "no highlight shows " << substitute;
  return "#output mark[data-entity-id=\"" + (id.is_string() ? id.get<std::string>() : "") + "\"]";
}

json PageE2eTest::open_tooltip(const std::string& substitute) {
  const std::string mark = mark_showing(substitute);
  page_->click(mark);
  EXPECT_EQ(wait_for("document.querySelector('.tooltip') !== null"), true);
  EXPECT_EQ(text(mark), substitute);
  EXPECT_EQ(
      page_->execute("return document.querySelector(arguments[0]).getAttribute('aria-expanded');",
                     json::array({mark})),
      "true");
  return tooltip_rows();
}

json PageE2eTest::tooltip_rows() {
  return run(R"(
    const rows = {};
    for (const row of document.querySelectorAll('.tooltip [data-row]')) {
      rows[row.dataset.row] = row.textContent;
    }
    return rows;)");
}

std::string PageE2eTest::tool(std::vector<std::string> argv) {
  // The tool's output is captured in a file under the desktop's home. When the tool does not
  // finish in time, the answer is an empty string.
  const auto output = run_tool(std::move(argv), desktop_.home() + "/tool.out", kChangeTimeout);
  EXPECT_TRUE(output.has_value()) << "tool did not finish";
  return output.value_or("");
}

void PageE2eTest::press(const std::string& keys) { tool({"xdotool", "key", keys}); }

void PageE2eTest::click_with_pointer(const std::string& css) {
  // Clamping to the viewport aims at the visible part of the element. A box from -20 to 100 across
  // is clicked at x = 50, the midpoint of 0 and 100. The point is relative to the viewport, and
  // `--window` makes xdotool move relative to the window.
  const json point = page_->execute(R"(
    const box = document.querySelector(arguments[0]).getBoundingClientRect();
    const left = Math.max(box.left, 0);
    const top = Math.max(box.top, 0);
    return [Math.round((left + Math.min(box.right, innerWidth)) / 2),
            Math.round((top + Math.min(box.bottom, innerHeight)) / 2)];)",
                                    json::array({css}));
  const std::string window = tool({"xdotool", "search", "--onlyvisible", "--name", "^Tessavel$"});
  // The search prints one window id per line; only the first one is used.
  tool({"xdotool", "mousemove", "--window", window.substr(0, window.find('\n')),
        std::to_string(point[0].get<int>()), std::to_string(point[1].get<int>()), "click", "1"});
}

void PageE2eTest::resize_window(int width, int height) {
  tool({"xdotool", "search", "--onlyvisible", "--name", "^Tessavel$", "windowsize",
        std::to_string(width), std::to_string(height)});
  EXPECT_EQ(wait_for("innerWidth === " + std::to_string(width) +
                     " && innerHeight === " + std::to_string(height)),
            true)
      << run("return [innerWidth, innerHeight];");
}

std::string PageE2eTest::clipboard() { return tool({"xclip", "-o", "-selection", "clipboard"}); }

void PageE2eTest::put_on_clipboard(const std::string& text) {
  ASSERT_TRUE(put_on_x_clipboard(text, desktop_.home(), kChangeTimeout))
      << "xclip did not take the clipboard";
}

std::filesystem::path PageE2eTest::settings_file() const {
  return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / TAVEL_IDENTIFIER / "settings.toml";
}

void PageE2eTest::write_settings(const std::string& toml) const {
  std::filesystem::create_directories(settings_file().parent_path());
  // Binary mode writes the TOML byte for byte. The temporary stream is closed at the end of the
  // statement, so the file is complete before the application starts.
  std::ofstream(settings_file(), std::ios::binary) << toml;
}

std::string PageE2eTest::read_settings() const {
  std::ifstream in(settings_file(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path PageE2eTest::save_screenshot(const std::string& name) {
  // The script waits for the running animations to finish and then two more frames, so the
  // screenshot shows the settled page.
  run_async(R"(
    await Promise.all(document.getAnimations().map((animation) => animation.finished));
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    await frame();
    await frame();)");
  const std::filesystem::path dir = TAVEL_TEST_ARTIFACTS;
  std::filesystem::create_directories(dir);
  // A later screenshot with the same name writes over the earlier file.
  const auto path = dir / (name + ".png");
  page_->save_screenshot(path.string());
  return path;
}

}  // namespace tavel::testing
