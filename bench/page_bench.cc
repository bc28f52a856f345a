// The page's speed in the real window: the application on a desktop of its own (session bus,
// Xvfb, openbox), driven through WebKitWebDriver, timed inside the page. Not a test: it prints
// figures, with the machine's load before and after.
//
//   page_bench [--app=PATH] [--starts=N] [--giant] [--quick] [--only=first-paint|typing]
//
// --app runs another build of the application (for before/after figures in the same minutes),
// --starts sets how many fresh starts time the first paint, --giant adds a 100 MB paste, --quick
// leaves out 20,000 highlights and the 5 and 20 MB pastes, --only times the first paint or the
// typing alone.
//
// Typing is timed in a 1 MB text set in one piece, pasted in pieces of 60 KB and double-spaced,
// and in a 1 KB text, the caret at the start, in the middle and at the end.
//
// "Fully shown" runs from the click on the run button until the last highlight's fade-in has
// ended and two more frames were painted. "Answer" is when the command's answer reached the page
// (the bridge parses each answer with JSON.parse, which the bench watches); "every highlight",
// when the last highlight far from sight is in the page too. "Longest stall" is the longest time
// without a painted frame after the answer, until every highlight is in: how long the page
// stopped answering.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corpus.h"
#include "support/child_process.h"
#include "support/desktop_session.h"
#include "support/webdriver.h"
#include "support/xclip_clipboard.h"

namespace tavel::bench {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::DesktopSession;
using testing::WebDriverSession;

constexpr auto kMeasureTimeout = std::chrono::minutes(20);
constexpr std::size_t kMegabyte = 1'000'000;

// Installed once per page: records when a large command answer arrives.
constexpr char kProbe[] = R"(
  if (!window.pageBench) {
    const parse = JSON.parse;
    window.pageBench = {answerAt: 0};
    JSON.parse = function(text, reviver) {
      if (typeof text === 'string' && text.length > 4096) {
        window.pageBench.answerAt = performance.now();
      }
      return parse.call(this, text, reviver);
    };
  }
  return null;)";

constexpr char kSetInput[] = R"(
  const input = document.getElementById('input');
  input.value = arguments[0];
  input.dispatchEvent(new Event('input', {bubbles: true}));
  return input.value.length;)";

// A function that arms `settled` for the second frame from now; answers true.
constexpr char kTwoFrames[] = R"(() => {
  window.pageBench.settled = false;
  requestAnimationFrame(() => requestAnimationFrame(() => { window.pageBench.settled = true; }));
  return true;
})";

// Arms the measure of the next run, the output scrolled to its top: the click's time, every
// frame's time, the output's rebuild, then the end of the fade-in of the first 100 highlights and
// of the last one (the others share their delays) and two frames more, then every highlight in
// the page and two frames more.
constexpr char kArmRun[] = R"(
  const bench = window.pageBench;
  const output = document.getElementById('output');
  const status = document.getElementById('status');
  output.scrollTop = 0;
  Object.assign(bench, {result: null, frames: [], clickAt: 0, answerAt: 0, rebuiltAt: 0});
  document.getElementById('run').addEventListener(
      'click', () => { bench.clickAt = performance.now(); }, {capture: true, once: true});
  let recording = true;
  const tick = () => {
    bench.frames.push(performance.now());
    if (recording) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  const observer = new MutationObserver(() => { bench.rebuiltAt ||= performance.now(); });
  observer.observe(output, {childList: true});
  (async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    while (!bench.rebuiltAt || status.dataset.status === 'running') {
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
    observer.disconnect();
    const marks = output.querySelectorAll('mark');
    const sample = [...marks].slice(0, 100);
    if (marks.length > 0) sample.push(marks[marks.length - 1]);
    await Promise.all(sample.flatMap((mark) => mark.getAnimations()).map((a) => a.finished));
    await frame();
    await frame();
    const doneAt = performance.now();
    // Highlights far from sight may come later: wait until there are as many as the meta line
    // counts (the bench's texts have no overlapping entities), then for two more frames.
    const meta = document.getElementById('output-meta').textContent;
    const counted = meta.includes('substitution') ? parseInt(meta, 10) : 0;
    while (output.querySelectorAll('mark').length < counted) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    await frame();
    await frame();
    const completeAt = performance.now();
    recording = false;
    let stall = 0;
    for (let i = 1; i < bench.frames.length; ++i) {
      if (bench.frames[i] <= bench.answerAt) continue;
      stall = Math.max(stall, bench.frames[i] - Math.max(bench.frames[i - 1], bench.answerAt));
    }
    bench.result = {shown: doneAt - bench.clickAt, complete: completeAt - bench.clickAt,
                    answer: bench.answerAt - bench.clickAt, stall,
                    highlights: output.querySelectorAll('mark').length,
                    status: status.dataset.status};
  })();
  return null;)";

constexpr char kRunResult[] = "return window.pageBench.result;";

// Times each key from its keydown event to the frame after it, with the caret at the start, in the
// middle or at the end of the text. The start is read on the page's clock when the event arrives:
// the event's time stamp comes from the platform's clock, which ran up to 40 ms ahead of it.
constexpr char kArmTyping[] = R"(
  const input = document.getElementById('input');
  const bench = window.pageBench;
  input.focus();
  const at = {start: 0, middle: input.value.length >> 1, end: input.value.length}[arguments[0]];
  input.setSelectionRange(at, at);
  bench.keys = [];
  if (!bench.keyHook) {
    bench.keyHook = true;
    input.addEventListener('keydown', () => {
      const start = performance.now();
      requestAnimationFrame(() => setTimeout(() => bench.keys.push(performance.now() - start)));
    });
  }
  return null;)";

// Scrolls the output by 120 pixels a frame for 120 frames; answers each frame's duration.
constexpr char kScroll[] = R"(
  const output = document.getElementById('output');
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  output.scrollTop = 0;
  await frame();
  await frame();
  const times = [await frame()];
  for (let i = 0; i < 120; ++i) {
    output.scrollTop += 120;
    times.push(await frame());
  }
  return times.slice(1).map((time, i) => time - times[i]);)";

// The first contentful paint in milliseconds since the epoch, or null before it.
constexpr char kFirstPaint[] = R"(
  performance.getEntriesByName('first-contentful-paint')
      .map((paint) => performance.timeOrigin + paint.startTime)[0] ?? null)";

struct Options {
  std::string app = TAVEL_APP;
  int starts = 9;
  bool giant = false;
  bool quick = false;  // leaves out what takes minutes before the page's changes: 20,000
                       // highlights, 5 and 20 MB
  std::string only;    // "first-paint" or "typing": that measure alone
};

// `count` highlights: log lines that each carry an IPv4 address and an e-mail address.
std::string log_with_highlights(int count) {
  std::string text;
  for (int i = 0; i < count / 2; ++i) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "2024-03-12T09:%02d:17Z INFO api request from 10.%d.%d.%d "
                  "user=jdupont%d@acme-logistique.fr status=200\n",
                  i % 60, (i >> 16) & 255, (i >> 8) & 255, i & 255, i);
    text += line;
  }
  return text;
}

// `text` with an empty line after each of its lines.
std::string double_spaced(const std::string& text) {
  std::string spaced;
  spaced.reserve(text.size() * 2);
  for (char c : text) {
    spaced += c;
    if (c == '\n') spaced += '\n';
  }
  return spaced;
}

// The length of UTF-8 `text` in UTF-16 code units, as the page counts it.
std::size_t utf16_length(const std::string& text) {
  std::size_t units = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) ++units;  // a character starts
    if ((byte & 0xF8) == 0xF0) ++units;  // outside the Basic Multilingual Plane: two units
  }
  return units;
}

std::string uptime() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return "load average " + one + " " + five + " " + fifteen;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return 0;
  return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

std::string ms(double value) {
  std::ostringstream out;
  out.precision(value < 10 ? 1 : 0);
  out << std::fixed << value << " ms";
  return out.str();
}

void print_row(const std::string& name, const std::string& value) {
  std::printf("  %-64s %s\n", name.c_str(), value.c_str());
  std::fflush(stdout);
}

// /proc facts about the application and its web process.
struct ProcessInfo {
  static std::optional<long> field(pid_t pid, const std::string& file, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    }
    return std::nullopt;
  }

  // Fields of /proc/PID/stat after the command name: state is [0], ppid [1], starttime [19].
  static std::vector<std::string> stat(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::vector<std::string> fields;
    for (std::string field; rest >> field;) fields.push_back(field);
    return fields;
  }

  static std::vector<pid_t> processes() {
    std::vector<pid_t> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string name = entry.path().filename();
      if (std::all_of(name.begin(), name.end(), ::isdigit)) pids.push_back(std::stoi(name));
    }
    return pids;
  }

  static std::string executable(pid_t pid) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  }

  // The newest process running `binary`.
  static pid_t newest(const std::string& binary) {
    const std::string wanted = std::filesystem::canonical(binary);
    pid_t found = -1;
    long newest_start = -1;
    for (pid_t pid : processes()) {
      if (executable(pid) != wanted) continue;
      const auto fields = stat(pid);
      if (fields.size() > 19 && std::stol(fields[19]) > newest_start) {
        newest_start = std::stol(fields[19]);
        found = pid;
      }
    }
    return found;
  }

  static pid_t web_process_of(pid_t app) {
    for (pid_t pid : processes()) {
      const auto fields = stat(pid);
      if (fields.size() > 1 && std::stoi(fields[1]) == app &&
          executable(pid).ends_with("WebKitWebProcess")) {
        return pid;
      }
    }
    return -1;
  }

  // Wall-clock start of `pid`, in milliseconds since the epoch (10 ms resolution). The start is
  // counted in clock ticks since boot; the boot's own wall-clock time in /proc/stat is cut to
  // whole seconds, which would put every start up to a second early, so the boot clock is read
  // beside the wall clock instead.
  static double start_epoch_ms(pid_t pid) {
    const double ticks = std::stod(stat(pid).at(19));
    const double started_since_boot = ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return clock_ms(CLOCK_REALTIME) - (clock_ms(CLOCK_BOOTTIME) - started_since_boot);
  }

  static double clock_ms(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
  }
};

class PageBench {
 public:
  // `desktop_home` receives the bench's scratch files.
  PageBench(Options options, std::string desktop_home)
      : options_(std::move(options)), desktop_home_(std::move(desktop_home)) {}

  void run_all() {
    std::printf("page_bench: %s\n  %s\n", options_.app.c_str(), uptime().c_str());
    std::fflush(stdout);
    if (options_.only.empty() || options_.only == "first-paint") first_paint();
    if (options_.only == "typing") {
      open();
      typing(make_technical_corpus(kMegabyte));
    }
    if (options_.only.empty()) run_results();
    page_.reset();
    std::printf("  %s\n", uptime().c_str());
  }

 private:
  void run_results() {
    open();
    for (int count : {1000, 10000, 20000}) {
      if (options_.quick && count > 10000) continue;
      const std::string name = std::to_string(count) + " highlights";
      const auto result = measure_run(name, log_with_highlights(count));
      if (count == 10000 && result) scrolling();
    }
    const std::string one_mb = make_technical_corpus(kMegabyte);
    measure_run("1 MB paste", one_mb);
    restore_of_last_answer("restore of the 1 MB answer");
    if (!options_.quick) measure_run("5 MB paste", make_technical_corpus(5 * kMegabyte));
    typing(one_mb);
    std::vector<std::size_t> large;
    if (!options_.quick) large.push_back(20);
    if (options_.giant) large.push_back(100);
    for (std::size_t megabytes : large) {
      open();  // a fresh web process, so its peak belongs to this paste alone
      measure_run(std::to_string(megabytes) + " MB paste",
                  make_technical_corpus(megabytes * kMegabyte));
      peak_memory(std::to_string(megabytes) + " MB paste");
    }
  }

  void open() {
    page_.reset();
    page_ = std::make_unique<WebDriverSession>(options_.app, std::vector<std::string>{});
    app_pid_ = ProcessInfo::newest(options_.app);
    poll("document.getElementById('version-info').textContent !== '' || null");
    page_->execute(kProbe);
  }

  // Evaluates `expression` in the page until it is something other than null; a page too busy
  // to answer within WebDriver's script time-out is asked again.
  json poll(const std::string& expression) {
    const auto deadline = std::chrono::steady_clock::now() + kMeasureTimeout;
    for (int attempt = 1; std::chrono::steady_clock::now() < deadline; ++attempt) {
      try {
        json value = page_->execute("return (" + expression + ");");
        if (!value.is_null()) return value;
      } catch (const std::exception& error) {
        // A busy page makes WebDriver give up waiting or answer late; a script error is a fault
        // of the bench.
        if (std::string_view(error.what()).find("javascript error") != std::string_view::npos) {
          throw;
        }
      }
      // A web process that crashed leaves the page without an answer for good.
      if (attempt % 250 == 0 && app_pid_ > 0 && ProcessInfo::web_process_of(app_pid_) < 0) {
        throw std::runtime_error("the web process ended");
      }
      std::this_thread::sleep_for(20ms);
    }
    throw std::runtime_error("no answer from the page");
  }

  // Waits for two painted frames, however long the page takes to paint them.
  void settle() {
    const std::string two_frames(kTwoFrames);
    poll("(" + two_frames + ")()");
    poll("window.pageBench.settled || null");
  }

  void set_input(const std::string& text) {
    try {
      page_->execute(kSetInput, json::array({text}));
    } catch (const std::exception& error) {
      // A giant text keeps the page busy past WebDriver's patience; settle() waits for it.
      if (std::string_view(error.what()).find("javascript error") != std::string_view::npos) {
        throw;
      }
    }
    settle();
  }

  std::optional<json> measure_run(const std::string& name, const std::string& text) {
    try {
      set_input(text);
      page_->execute(kArmRun);
      page_->click("#run");
      const json result = poll("window.pageBench.result");
      print_row(name + ": fully shown", ms(result["shown"]) + "  (answer " + ms(result["answer"]) +
                                            ", every highlight " + ms(result["complete"]) +
                                            ", longest stall " + ms(result["stall"]) + ", " +
                                            result["highlights"].dump() + " highlights, " +
                                            result["status"].get<std::string>() + ")");
      return result;
    } catch (const std::exception& error) {
      print_row(name, std::string("failed: ") + error.what());
      return std::nullopt;
    }
  }

  void restore_of_last_answer(const std::string& name) {
    try {
      const std::string answer =
          page_->execute("return document.getElementById('output').textContent;");
      page_->click("#tab-restore");
      measure_run(name, answer);
      page_->click("#tab-anonymize");
    } catch (const std::exception& error) {
      print_row(name, std::string("failed: ") + error.what());
    }
  }

  void scrolling() {
    const json durations = page_->execute_async(kScroll);
    std::vector<double> frames = durations.get<std::vector<double>>();
    double total = 0;
    for (double frame : frames) total += frame;
    const double mean = total / static_cast<double>(frames.size());
    print_row("10000 highlights: scrolling",
              std::to_string(static_cast<int>(1000 / mean + 0.5)) + " frames/s  (mean " + ms(mean) +
                  ", 95th percentile " + ms(percentile(frames, 0.95)) + ")");
  }

  // Typing in a text of 1 MB of three shapes and in one of 1 KB, the caret at the start, in the
  // middle and at the end: the places where a key once cost a layout of the text around it.
  // The 1 MB text is set in one piece, arrives by pastes of 60 KB (each under the size the page
  // once handled apart), or is double-spaced; the text set in one piece is also timed after a
  // final line break, the caret on the empty line below.
  void typing(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    std::string small = make_technical_corpus(1000);
    small.pop_back();
    const std::vector<std::string> all = {"start", "middle", "end"};
    time_typing("typing at 1 MB set in one piece", all, [&] { set_input(text); });
    time_typing("typing at 1 MB set in one piece with a final line break", {"end"},
                [&] { set_input(text + '\n'); });
    time_typing("typing at 1 MB pasted in 60 KB pieces", all,
                [&] { paste_in_pieces(text, 60'000); });
    time_typing("typing at 1 MB double-spaced", all, [&] { set_input(double_spaced(text)); });
    time_typing("typing at 1 KB set in one piece", all, [&] { set_input(small); });
  }

  // Fills the input with `fill`, then times keys with the caret at each of `carets`; after a
  // failure, the next measure gets a page of its own.
  void time_typing(const std::string& name, const std::vector<std::string>& carets,
                   const std::function<void()>& fill) {
    try {
      page_->click("#tab-anonymize");
      fill();
      for (const std::string& caret : carets) {
        time_keys(caret, name + ", caret " + (caret == "middle" ? "in the " : "at the ") + caret);
      }
    } catch (const std::exception& error) {
      print_row(name, std::string("failed: ") + error.what());
      open();
    }
  }

  void time_keys(const std::string& caret, const std::string& name) {
    page_->execute(kArmTyping, json::array({caret}));
    settle();
    constexpr int kKeys = 12;
    for (int key = 1; key <= kKeys; ++key) {
      testing::run_tool({"xdotool", "key", "a"}, "/dev/null", 10s);
      poll("window.pageBench.keys.length >= " + std::to_string(key) + " || null");
    }
    const std::vector<double> keys = poll("window.pageBench.keys").get<std::vector<double>>();
    print_row(name, ms(median(keys)) + " a key  (slowest " + ms(percentile(keys, 1)) + ")");
  }

  // Empties the input, then pastes `text` into it from the desktop clipboard with Ctrl+V, in
  // pieces of whole lines of at most `piece_bytes`.
  void paste_in_pieces(const std::string& text, std::size_t piece_bytes) {
    set_input("");
    page_->execute("document.getElementById('input').focus(); return null;");
    std::size_t units = 0;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.size();
      if (end - start > piece_bytes) end = text.rfind('\n', start + piece_bytes) + 1;
      if (end <= start) end = start + piece_bytes;  // a line longer than a piece is cut
      const std::string piece = text.substr(start, end - start);
      if (!testing::put_on_x_clipboard(piece, desktop_home_, 10s)) {
        throw std::runtime_error("xclip did not take the clipboard");
      }
      testing::run_tool({"xdotool", "key", "ctrl+v"}, "/dev/null", 10s);
      units += utf16_length(piece);
      poll("document.getElementById('input').value.length >= " + std::to_string(units) +
           " || null");
      start = end;
    }
    settle();
  }

  void peak_memory(const std::string& name) {
    const pid_t web = ProcessInfo::web_process_of(app_pid_);
    const auto peak = ProcessInfo::field(web, "status", "VmHWM");
    const auto app_peak = ProcessInfo::field(app_pid_, "status", "VmHWM");
    print_row(name + ": peak memory", "web process " + std::to_string(peak.value_or(0) / 1024) +
                                          " MB, application " +
                                          std::to_string(app_peak.value_or(0) / 1024) + " MB");
  }

  // Fresh starts; a start whose session never opens is counted, and its application stopped.
  void first_paint() {
    std::vector<double> delays;
    int hung = 0;
    for (int start = 0; start < options_.starts; ++start) {
      page_.reset();
      try {
        page_ = std::make_unique<WebDriverSession>(options_.app, std::vector<std::string>{});
      } catch (const std::exception&) {
        ++hung;
        const pid_t app = ProcessInfo::newest(options_.app);
        if (app > 0) kill(app, SIGKILL);
        continue;
      }
      const double painted = poll(kFirstPaint).get<double>();
      delays.push_back(painted - ProcessInfo::start_epoch_ms(ProcessInfo::newest(options_.app)));
    }
    const auto slow = std::count_if(delays.begin(), delays.end(), [](double d) { return d > 500; });
    print_row("first paint after start",
              ms(median(delays)) + " median of " + std::to_string(delays.size()) + "  (slowest " +
                  ms(percentile(delays, 1)) + ", " + std::to_string(slow) + " above 500 ms" +
                  (hung > 0 ? ", " + std::to_string(hung) + " starts hung" : "") + ")");
  }

  Options options_;
  std::string desktop_home_;
  std::unique_ptr<WebDriverSession> page_;
  pid_t app_pid_ = -1;
};

}  // namespace
}  // namespace tavel::bench

int main(int argc, char** argv) {
  tavel::bench::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--app=", 0) == 0) {
      options.app = arg.substr(6);
    } else if (arg.rfind("--starts=", 0) == 0) {
      options.starts = std::stoi(arg.substr(9));
    } else if (arg == "--giant") {
      options.giant = true;
    } else if (arg == "--quick") {
      options.quick = true;
    } else if (arg == "--only=first-paint" || arg == "--only=typing") {
      options.only = arg.substr(7);
    } else {
      std::cerr << "usage: page_bench [--app=PATH] [--starts=N] [--giant] [--quick] "
                   "[--only=first-paint|typing]\n";
      return 2;
    }
  }
  try {
    tavel::testing::DesktopSession desktop;
    tavel::bench::PageBench(options, desktop.home()).run_all();
  } catch (const std::exception& error) {
    std::cerr << "page_bench: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
