// The shell in real windows: each test gets a desktop of its own (session bus, Xvfb, openbox),
// starts the application or the shell's test application on it, and checks what the user and
// the page would see. TAVEL_APP is the application started by run_application (with the test
// page); TAVEL_SHELL_TEST_APP is the shell with test commands (shell_test_app.cc); both are
// paths set by the build.
#include <gtest/gtest.h>
#include <httplib.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "shell/content_security_policy.h"
#include "startup/build_app_manifest.h"
#include "startup/page_assets.h"
#include "support/desktop_session.h"
#include "support/fake_settings_portal.h"
#include "support/webdriver.h"
#include "support/x11_desktop.h"

namespace tavel::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Bounds a whole application start, up to its window being mapped or its process ending in
// expect_failed_start, which takes longer than the later changes.
constexpr auto kWindowTimeout = 30s;
// Bounds each awaited change after start: a tool run, a geometry or state change, a page answer or
// a process end.
constexpr auto kChangeTimeout = 10s;
// The modifiers of the default shortcut Control+Shift+S: 1 << 2 | 1 << 0, that is 5.
constexpr unsigned kControlShift = X11Desktop::kControl | X11Desktop::kShift;

// The build sets both paths; as functions they give std::string values usable in argv lists and as
// open_page's default argument.
std::string app_binary() { return TAVEL_APP; }
std::string test_app_binary() { return TAVEL_SHELL_TEST_APP; }

// Each test owns its DesktopSession; members declared in derived fixtures, such as PageTest's
// page_ and elsewhere_, are destroyed before it, so their processes end while the desktop still
// exists.
class WindowTest : public ::testing::Test {
 protected:
  // Runs argv to its end, all runs sharing one output file; a run that does not finish within
  // kChangeTimeout fails the test without stopping it and yields an empty string, so a comparison
  // with expected text fails as well.
  std::string tool(std::vector<std::string> argv) {
    const auto output = run_tool(std::move(argv), desktop_.home() + "/tool.out", kChangeTimeout);
    EXPECT_TRUE(output.has_value()) << "tool did not finish";
    return output.value_or("");
  }
  // Builds "xdotool command window rest...": for example ("windowsize", 0x400007, {"200", "150"})
  // runs xdotool windowsize 4194311 200 150, the id written in decimal by std::to_string.
  void xdotool(const std::string& command, XWindow window, std::vector<std::string> rest = {}) {
    std::vector<std::string> argv = {"xdotool", command, std::to_string(window)};
    argv.insert(argv.end(), rest.begin(), rest.end());
    tool(std::move(argv));
  }

  // Starts the application with `options`; it must abort, its standard error ending with
  // `diagnostic`.
  void expect_failed_start(ChildOptions options, const std::string& diagnostic) {
    // argv is always replaced by the application, so callers set only the environment and the
    // user; the output file receives what the process writes, its diagnostic included.
    options.argv = {app_binary()};
    options.output_file = desktop_.home() + "/stderr.log";
    ChildProcess app(options);
    const auto status = app.wait_for(kWindowTimeout);
    ASSERT_TRUE(status.has_value());
    // A plain nonzero exit does not satisfy this: the process must have died by SIGABRT.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT);
    std::ifstream in(options.output_file);
    // The whole log is read, and only its end is checked, so earlier output may precede the
    // diagnostic, which must be followed by exactly one newline.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(text.ends_with(diagnostic + "\n")) << text;
  }

  // Closes the window as its close button would; the process must end normally.
  static void expect_close_ends_process(X11Desktop& x, XWindow window, ChildProcess& app) {
    x.close(window);
    const auto status = app.wait_for(kChangeTimeout);
    ASSERT_TRUE(status.has_value()) << "closing the window did not end the process";
    // A timeout or a death by a signal fails here; only exit status 0 passes.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }

  DesktopSession desktop_;
};

// Checks the opened size and centring, the minimum size hint and icon, that a resize below the
// minimum stops at it, that one above the initial size is allowed, and that closing ends the
// process.
TEST_F(WindowTest, OpensCentredWithItsSizeLimitsAndIcon) {
  ChildProcess app(ChildOptions{.argv = {app_binary()}});
  X11Desktop x;
  const auto window = x.wait_for_window(app.pid(), "Tessavel", kWindowTimeout);
  ASSERT_TRUE(window.has_value());

  const WindowGeometry opened = x.geometry(*window);
  EXPECT_EQ(opened.width, 1180);
  EXPECT_EQ(opened.height, 780);
  // Centred on the screen; the title bar shifts the client area down a little.
  EXPECT_NEAR(opened.x + opened.width / 2, DesktopSession::kScreenWidth / 2, 10);
  // With a height of 780, the client centre is opened.y + 390 and must be within 30 pixels of half
  // the screen height, a wider margin than the 10 allowed horizontally.
  EXPECT_NEAR(opened.y + opened.height / 2, DesktopSession::kScreenHeight / 2, 30);
  EXPECT_EQ(x.minimum_size(*window), std::pair(560, 480));
  EXPECT_EQ(x.icon_size(*window), std::pair(32, 32));

  // 200x150 lies below the 560x480 minimum, so the test expects the size to stop at exactly the
  // minimum.
  xdotool("windowsize", *window, {"200", "150"});
  EXPECT_TRUE(eventually(
      [&] { return x.geometry(*window).width == 560 && x.geometry(*window).height == 480; },
      kChangeTimeout))
      << x.geometry(*window).width << "x" << x.geometry(*window).height;
  // 1500 exceeds the opened width of 1180, showing that the window can grow past its initial size;
  // only the width is checked.
  xdotool("windowsize", *window, {"1500", "950"});
  EXPECT_TRUE(eventually([&] { return x.geometry(*window).width == 1500; }, kChangeTimeout));

  expect_close_ends_process(x, *window, app);
}

TEST_F(WindowTest, DefaultShortcutBringsBackTheMinimisedWindow) {
  ChildProcess app(ChildOptions{.argv = {app_binary()}});
  X11Desktop x;
  const auto window = x.wait_for_window(app.pid(), "Tessavel", kWindowTimeout);
  ASSERT_TRUE(window.has_value());
  // A failed grab means another client, here expected to be the application, already holds
  // Control+Shift+S on the root window.
  EXPECT_FALSE(x.can_grab_key("s", kControlShift)) << "Control+Shift+S is not grabbed";

  for (const bool num_lock : {false, true}) {
    // Num Lock is switched on only before the second round, so the shortcut must also work with
    // that modifier active; it stays on afterwards, on this test's own desktop.
    if (num_lock) tool({"xdotool", "key", "Num_Lock"});
    xdotool("windowminimize", *window);
    ASSERT_TRUE(eventually([&] { return x.hidden(*window); }, kChangeTimeout));
    tool({"xdotool", "key", "ctrl+shift+s"});
    // Both are required: the window shown again and made the active one.
    EXPECT_TRUE(eventually([&] { return !x.hidden(*window) && x.active_window() == *window; },
                           kChangeTimeout))
        << (num_lock ? "with" : "without") << " Num Lock";
  }
}

// Starts the shell's test application once per shortcut text and checks that Control+Shift+S ends
// up held exactly when the text is expected to parse.
TEST_F(WindowTest, ShortcutTextIsGrabbedOnlyWhenItParses) {
  const struct {
    const char* text;
    bool grabbed;
  } cases[] = {
      // The parser's cases are unit-tested; here, that its verdict decides the grab.
      {" ctrl + shift + s ", true},
      {"Ctrl+S+Shift", false},
      {"\u3000", false},
  };
  X11Desktop x;
  // `app` lives for one iteration only, so each case's process is destroyed before the next case's
  // starts.
  for (const auto& test : cases) {
    ChildProcess app(
        ChildOptions{.argv = {test_app_binary(), std::string("--shortcut=") + test.text}});
    // The window is mapped once the start-up hook, which registers the shortcut, has run.
    ASSERT_TRUE(x.wait_for_window(app.pid(), "Tessavel", kWindowTimeout).has_value());
    // can_grab_key answers whether the combination is free, so its negation is compared: the
    // spaced " ctrl + shift + s " is expected to be grabbed, "Ctrl+S+Shift" and the ideographic
    // space not.
    EXPECT_EQ(!x.can_grab_key("s", kControlShift), test.grabbed) << "'" << test.text << "'";
  }
}

TEST_F(WindowTest, RegistersTheShortcutOfTheSettingsFile) {
  // The same directory as settings_dir() further down: XDG_CONFIG_HOME from the test's environment
  // joined with the manifest identifier.
  const auto dir = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) /
                   build_app_manifest(page_asset_table()).identifier;
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "settings.toml") << "global_shortcut = \"Alt+Shift+K\"\n";
  ChildProcess app(ChildOptions{.argv = {app_binary()}});
  X11Desktop x;
  ASSERT_TRUE(x.wait_for_window(app.pid(), "Tessavel", kWindowTimeout).has_value());
  // Alt+Shift+K must be held by the application, taken from the file written above.
  EXPECT_FALSE(x.can_grab_key("k", X11Desktop::kAlt | X11Desktop::kShift));
  // Control+Shift+S being free shows the configured shortcut replaces the default instead of
  // adding to it.
  EXPECT_TRUE(x.can_grab_key("s", kControlShift)) << "the default is not registered as well";
}

TEST_F(WindowTest, StartWithoutConfigurationDirectoryFails) {
  // A user id without a user-database entry, with neither HOME nor XDG_CONFIG_HOME set.
  if (geteuid() != 0) GTEST_SKIP() << "starting a program as another user needs root";
  // 54321 matters only as a uid with no password-database entry, which the next assertion checks.
  const uid_t stranger = 54321;
  ASSERT_EQ(getpwuid(stranger), nullptr);
  // Both variables map to nullopt so the child starts without them, and with no user entry either
  // the application has no source left for a configuration directory.
  expect_failed_start(
      ChildOptions{.env = {{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}},
                   .user = stranger},
      "l'application n'a pas pu démarrer: répertoire de configuration introuvable : unknown path");
}

// Started with descriptors 0 to 2 closed, the application must still open its window, and each of
// them must then resolve to /dev/null, so no file it opens later can take those numbers.
TEST_F(WindowTest, RunsWithStandardDescriptorsClosed) {
  ChildProcess app(ChildOptions{.argv = {app_binary()}, .close_standard_descriptors = true});
  X11Desktop x;
  const auto window = x.wait_for_window(app.pid(), "Tessavel", kWindowTimeout);
  ASSERT_TRUE(window.has_value());
  for (int fd = 0; fd <= 2; ++fd) {
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(app.pid()) + "/fd/" +
                                            std::to_string(fd)),
              "/dev/null")
        << "descriptor " << fd;
  }
  expect_close_ends_process(x, *window, app);
}

// Without DISPLAY the application cannot open a display, and its start must abort with that
// diagnostic.
TEST_F(WindowTest, FailedStartIsReportedAndAborts) {
  expect_failed_start(ChildOptions{.env = {{"DISPLAY", std::nullopt}}},
                      "l'application n'a pas pu démarrer: cannot open display");
}

// A web server on loopback that counts the requests reaching it.
class CountingServer {
 public:
  // Answers any GET path, binds loopback on a port chosen by the system, and serves on its own
  // thread; requests_ is atomic because handlers run on server threads while the test reads it.
  CountingServer() {
    server_.Get(".*", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      // This header would let a fetch from the page succeed if it reached the server, so a refusal
      // seen by the page comes from the page's own policy.
      response.set_header("Access-Control-Allow-Origin", "*");
      response.set_content("reached", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop() makes listen_after_bind return; join() only after it, as joining first would wait for a
  // server that never ends.
  ~CountingServer() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  int requests() const { return requests_; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// Drives the application's page through a WebDriver session, and can have another program hold the
// clipboard as elsewhere_.
class PageTest : public WindowTest {
 protected:
  json run(const std::string& body) { return page_->execute(body); }
  // Runs asynchronous script, whose returned value, once its awaits settle, is the answer.
  json await(const std::string& body) { return page_->execute_async(body); }
  // Opens the page in `binary`: by default the shell's test application.
  void open_page(const std::string& binary = test_app_binary()) {
    // The session starts `binary`; tests then wait for #status to read "prête", so they only act
    // once the page's script has run.
    page_ = std::make_unique<WebDriverSession>(binary, std::vector<std::string>{});
    ASSERT_TRUE(eventually(
        [&] { return run("return document.getElementById('status').textContent;") == "prête"; },
        kChangeTimeout))
        << "the page's script did not run";
  }
  // The script's boolean answer converts to bool.
  bool prefers_dark() { return run("return matchMedia('(prefers-color-scheme: dark)').matches;"); }

  // Has another program put `text` on the clipboard, offered as `target` only, and waits until
  // it holds the clipboard: xclip takes it only some time after it starts.
  void copy_elsewhere(const std::string& text, const std::string& target) {
    // The file is rewritten on each call, so it holds only the current text.
    const std::string file = desktop_.home() + "/elsewhere.txt";
    std::ofstream(file) << text;
    elsewhere_.reset();  // the previous copy's program, if any, ends first
    // -quiet keeps xclip in the foreground, so this ChildProcess is the program holding the
    // clipboard, and resetting it ends that hold.
    elsewhere_ = std::make_unique<ChildProcess>(ChildOptions{
        .argv = {"xclip", "-quiet", "-selection", "clipboard", "-t", target, "-i", file},
        .output_file = desktop_.home() + "/elsewhere.log"});
    ASSERT_TRUE(eventually(
        [&] {
          // Read back with the same target, as that is the only one offered.
          return tool({"xclip", "-o", "-selection", "clipboard", "-t", target}) == text;
        },
        kChangeTimeout));
  }

  std::unique_ptr<WebDriverSession> page_;
  std::unique_ptr<ChildProcess> elsewhere_;  // holds the clipboard until taken or stopped
};

// Checks the page's URL and style, headers matching the policy built from the manifest, blocked
// inline scripts, no request or navigation leaving the origin, the light default scheme and
// unbound zoom keys.
TEST_F(PageTest, LoadsFromItsOwnSchemeUnderItsPolicy) {
  open_page();
  EXPECT_EQ(page_->url(), "tessavel://localhost/index.html");
  EXPECT_EQ(run("return getComputedStyle(document.getElementById('status')).color;"),
            "rgb(0, 128, 0)");

  const auto manifest = build_app_manifest(page_asset_table());
  const json headers = await(R"(
    const response = await fetch('/index.html');
    return {csp: response.headers.get('content-security-policy'),
            nosniff: response.headers.get('x-content-type-options'),
            type: response.headers.get('content-type')};)");
  // The expected value is computed by the shell's own function from the manifest's policy and
  // assets for this path.
  EXPECT_EQ(headers["csp"],
            shell::content_security_policy_header(manifest.csp, manifest.assets, "/index.html"));
  EXPECT_EQ(headers["nosniff"], "nosniff");
  EXPECT_EQ(headers["type"], "text/html; charset=utf-8");

  // No inline script runs: not the document's own, not one added later, not a handler
  // attribute. Inline style attributes do apply.
  EXPECT_EQ(run("return typeof window.inlineScriptRan;"), "undefined");
  // Each attempt, an appended script element and an onclick attribute clicked, would set a global
  // if it ran; both must stay undefined.
  EXPECT_EQ(run(R"(
    const script = document.createElement('script');
    script.textContent = 'window.injected = true;';
    document.head.appendChild(script);
    const button = document.createElement('button');
    button.setAttribute('onclick', 'window.clicked = true;');
    document.body.appendChild(button);
    button.click();
    return [typeof window.injected, typeof window.clicked];)"),
            json::array({"undefined", "undefined"}));
  // Setting a style attribute afterwards must change the computed colour, so inline styles are not
  // blocked with inline scripts.
  EXPECT_EQ(run(R"(
    const status = document.getElementById('status');
    status.setAttribute('style', 'color: rgb(1, 2, 3)');
    return getComputedStyle(status).color;)"),
            "rgb(1, 2, 3)");

  // Nothing leaves the page's origin: no fetch, no navigation.
  CountingServer server;
  // The request must be rejected by the page, not answered by the server, which counts it.
  EXPECT_EQ(await("try { await fetch('" + server.url() +
                  "'); return 'fetched'; } catch (e) { return 'refused'; }"),
            "refused");
  // The navigation is scheduled on a timer so the script returns first; had it happened,
  // window.marker would be gone with the old document.
  run("window.marker = 'still here'; setTimeout(() => { location.href = '" + server.url() +
      "'; }, 0); return null;");
  // No event signals a navigation that never happens, so a fixed wait precedes the checks of the
  // marker, the URL and the server count.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(run("return window.marker;"), "still here");
  EXPECT_EQ(page_->url(), "tessavel://localhost/index.html");
  EXPECT_EQ(server.requests(), 0);

  // The failure message names the expected cause: with no portal answering, the page is expected
  // to see light.
  EXPECT_FALSE(prefers_dark()) << "no portal answers: the default GTK theme is light";

  // The webview's usual zoom keys are not bound: they reach the page and zoom nothing.
  const json scale = run(R"(
    window.zoomKeys = 0;
    addEventListener('keydown', (event) => {
      if (event.ctrlKey && !['Control', 'Shift'].includes(event.key)) ++window.zoomKeys;
    });
    return [devicePixelRatio, innerWidth];)");
  // Each combination is a Control key with a non-modifier key, so each reaching the page adds one:
  // 4 in all.
  for (const char* keys : {"ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0"}) {
    tool({"xdotool", "key", keys});
  }
  EXPECT_TRUE(eventually([&] { return run("return window.zoomKeys;") == 4; }, kChangeTimeout))
      << run("return window.zoomKeys;");
  // Unchanged devicePixelRatio and innerWidth show that none of the keys zoomed.
  EXPECT_EQ(run("return [devicePixelRatio, innerWidth];"), scale);
}

// Checks that echo returns its arguments intact, errors reach the page as Error messages, unknown
// names are refused, and concurrent calls each get their own answer without overlapping.
TEST_F(PageTest, CommandsRoundTripOneAtATime) {
  open_page();
  // The text mixes non-ASCII, quotes, a backslash, a control character and "</script>", and the
  // other values cover null, booleans, a float and nesting, all of which must survive the round
  // trip.
  const json args = {{"text", "é ✓ \"quoted\" \\ \u0001 </script>"},
                     {"list", {1, nullptr, true, 2.5}},
                     {"nested", {{"a", {{"b", "c"}}}}}};
  EXPECT_EQ(await("return await invoke('echo', " + args.dump() + ");"), args);
  // With no arguments, echo answers an empty object.
  EXPECT_EQ(await("return await invoke('echo');"), json::object());
  // 1 << 20 is 1048576 characters, a megabyte-sized argument that must arrive whole.
  EXPECT_EQ(await("return (await invoke('echo', {big: 'x'.repeat(1 << 20)})).big.length;"),
            1 << 20);

  // An error text reaches the page unchanged, as the message of the rejection.
  const std::string message = "réglages invalides (« x ») : valeurs par défaut appliquées";
  // The page must receive an Error instance whose message is the text passed, accents and
  // guillemets unchanged.
  EXPECT_EQ(await("try { await invoke('fail', {message: " + json(message).dump() +
                  "}); return 'answered'; } catch (e) { return [e instanceof Error, "
                  "e.message]; }"),
            json::array({true, message}));
  EXPECT_EQ(await("try { await invoke('anonymise', {}); return 'answered'; } "
                  "catch (e) { return e.message; }"),
            "commande inconnue : anonymise");

  // Calls made together are handed over one at a time and each gets its own answer.
  EXPECT_EQ(await(R"(
    const answers = await Promise.all([invoke('later', {n: 1}), invoke('echo', {n: 2}),
                                       invoke('later', {n: 3}), invoke('echo', {n: 4})]);
    return {answers, overlaps: await invoke('overlaps')};)"),
            json({{"answers", {{{"n", 1}}, {{"n", 2}}, {{"n", 3}}, {{"n", 4}}}}, {"overlaps", 0}}));
}

// Calls a command from the page and answers {ok: result} or {error: text}.
constexpr char kCall[] = R"(
  const call = async (name, args) => {
    try { return {ok: await invoke(name, args)}; } catch (e) { return {error: e.message}; }
  };)";

// The application's configuration directory, built the same way as in
// RegistersTheShortcutOfTheSettingsFile.
std::filesystem::path settings_dir() {
  return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) /
         build_app_manifest(page_asset_table()).identifier;
}

// Runs each command of the real application once through the bridge, first in one session-level
// script and then in one settings script, and checks every answer.
TEST_F(PageTest, EveryCommandRoundTripsThroughTheBridge) {
  open_page(app_binary());
  const std::string text = "serveur 10.1.2.3, contact alice@corp.fr";
  // The order matters: restore takes the text anonymize produced, and session_size is read before
  // and after new_session.
  const json session = await(std::string(kCall) + R"(
    const text = )" + json(text).dump() +
                             R"(;
    const anonymized = await call('anonymize', {request: {text}});
    return {
      app_info: await call('app_info'),
      anonymized,
      size: await call('session_size'),
      reveal: await call('reveal_entity', {id: 'e1'}),
      restore: await call('restore', {text: anonymized.ok.text}),
      exclude: await call('exclude_value', {value: 'Alice@Corp.fr'}),
      new_session: await call('new_session'),
      size_after: await call('session_size'),
      settings: await call('get_settings'),
      backend: await call('backend_status'),
      models: await call('list_ollama_models'),
      unknown: await call('anonymise', {}),
    };)");
  EXPECT_EQ(session["app_info"]["ok"], json({{"app_version", "1.0.0"}, {"core_version", "1.0.0"}}));
  const json& anonymized = session["anonymized"]["ok"];
  EXPECT_EQ(anonymized["status"], "complete");
  // The address must be gone from the text, and two entities are expected: the address and the
  // e-mail.
  EXPECT_EQ(anonymized["text"].get<std::string>().find("10.1.2.3"), std::string::npos);
  EXPECT_EQ(anonymized["entities"].size(), 2u);
  EXPECT_EQ(session["size"]["ok"], 2);
  // Either original is accepted, as the test does not fix which entity gets the id e1.
  EXPECT_TRUE(session["reveal"]["ok"] == "10.1.2.3" || session["reveal"]["ok"] == "alice@corp.fr")
      << session["reveal"];
  // Restoring the anonymised text gives the original back, with 2 replacements.
  EXPECT_EQ(session["restore"]["ok"], json({{"text", text}, {"restored", 2}}));
  EXPECT_EQ(session["exclude"], json({{"ok", nullptr}}));
  EXPECT_EQ(session["new_session"], json({{"ok", nullptr}}));
  EXPECT_EQ(session["size_after"]["ok"], 0);
  EXPECT_EQ(session["settings"]["ok"]["warning"], nullptr);
  EXPECT_EQ(session["settings"]["ok"]["path"], (settings_dir() / "settings.toml").string());
  EXPECT_EQ(session["backend"]["ok"]["mode"], "deterministic");
  // Either answer passes, as no model server is guaranteed on the test desktop.
  EXPECT_TRUE(session["models"].contains("ok") || session["models"].contains("error"));
  EXPECT_EQ(session["unknown"]["error"], "commande inconnue : anonymise");
  // None of the calls above writes the settings directory.
  EXPECT_FALSE(std::filesystem::exists(settings_dir())) << "the start wrote nothing";

  const json settings = await(std::string(kCall) + R"(
    const current = await call('get_settings');
    const exported = await call('export_settings');
    return {
      exported,
      saved: await call('save_settings', {config: current.ok.config}),
      imported: await call('import_settings', {tomlSource: exported.ok}),
      copied: await call('copy_output', {text: 'copie de sortie'}),
    };)");
  // The exported settings must begin with a comment line.
  EXPECT_TRUE(settings["exported"]["ok"].get<std::string>().starts_with("#")) << settings;
  EXPECT_EQ(settings["saved"], json({{"ok", nullptr}}));
  EXPECT_TRUE(std::filesystem::is_regular_file(settings_dir() / "settings.toml"));
  // The imported settings carry a clearing delay of 60 seconds, and copy_output answers that same
  // 60 as its delay.
  EXPECT_EQ(settings["imported"]["ok"]["clipboard_clear_seconds"], 60) << settings["imported"];
  EXPECT_EQ(settings["copied"]["ok"], 60);
  // Without -t, xclip reads the default text target.
  EXPECT_EQ(tool({"xclip", "-o", "-selection", "clipboard"}), "copie de sortie");
}

// A settings file with a rejected detector URL must give the default configuration, a warning on
// the first read only, and a file left as written.
TEST_F(PageTest, UnusableSettingsFileGivesTheDefaultsAndOneWarning) {
  const std::string rejected = "mode = \"ollama\"\n[ollama]\nurl = \"http://192.0.2.7:11434\"\n";
  std::filesystem::create_directories(settings_dir());
  std::ofstream(settings_dir() / "settings.toml") << rejected;
  open_page(app_binary());
  const json answers = await(std::string(kCall) + R"(
    return [await call('get_settings'), await call('get_settings')];)");
  EXPECT_EQ(answers[0]["ok"]["warning"],
            "réglages invalides (URL de détecteur refusée : seul le loopback est autorisé "
            "(http://192.0.2.7:11434)) : valeurs par défaut appliquées");
  EXPECT_EQ(answers[0]["ok"]["config"]["mode"], "deterministic");
  // The second read has no warning, so it is given once.
  EXPECT_EQ(answers[1]["ok"]["warning"], nullptr);
  std::ifstream in(settings_dir() / "settings.toml");
  // The rejected file is not overwritten with the defaults.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), rejected);
}

// Checks clipboard_write, clipboard_read and clipboard_clear against the desktop clipboard, with
// xclip standing for other programs.
TEST_F(PageTest, ClipboardServiceReachesTheDesktopClipboard) {
  open_page();
  const auto clipboard = [&] { return tool({"xclip", "-o", "-selection", "clipboard"}); };

  EXPECT_EQ(await("return await invoke('clipboard_write', {text: 'copie ✓'});"), nullptr);
  EXPECT_EQ(clipboard(), "copie ✓");

  // This read works with the UTF8_STRING target.
  copy_elsewhere("posé par xclip", "UTF8_STRING");
  EXPECT_EQ(await("return await invoke('clipboard_read');"), "posé par xclip");

  EXPECT_EQ(await("return await invoke('clipboard_clear');"), nullptr);
  EXPECT_EQ(clipboard(), "");
  EXPECT_EQ(await("return await invoke('clipboard_read');"), "");
}

// Adds copy and paste buttons that use navigator.clipboard and store "done", the text read, or
// "refused: …" in a global of the page, then clicks them through WebDriver.
TEST_F(PageTest, PageUsesTheWebviewClipboardOnAClick) {
  open_page();
  run(R"(
    for (const [id, action] of [
        ['copy', () => navigator.clipboard.writeText('exporté ✓')],
        ['paste', () => navigator.clipboard.readText()]]) {
      const button = document.createElement('button');
      button.id = id;
      button.textContent = id;
      button.addEventListener('click', () => action().then(
          (text) => { window[id] = text === undefined ? 'done' : text; },
          (error) => { window[id] = 'refused: ' + error; }));
      document.body.appendChild(button);
    }
    return null;)");
  page_->click("#copy");
  EXPECT_TRUE(eventually([&] { return run("return window.copy;") == "done"; }, kChangeTimeout))
      << run("return window.copy;");
  // The text written by the webview must be readable by another program.
  EXPECT_EQ(tool({"xclip", "-o", "-selection", "clipboard"}), "exporté ✓");

  // The webview reads the MIME text type that desktop applications offer; xclip offers one
  // target only, so it is told which.
  copy_elsewhere("importé", "text/plain;charset=utf-8");
  page_->click("#paste");
  EXPECT_TRUE(eventually([&] { return run("return window.paste;") == "importé"; }, kChangeTimeout))
      << run("return window.paste;");
}

// Integer values follow the desktop color-scheme setting: 1 prefers dark, 2 prefers light, 0
// states no preference, in which case the light GTK theme applies.
TEST_F(PageTest, FollowsTheDesktopColorScheme) {
  // The portal is on the session bus before the page opens, so the first value is there at start.
  FakeSettingsPortal portal(desktop_.bus_address(), 1);
  open_page();
  EXPECT_TRUE(eventually([&] { return prefers_dark(); }, kChangeTimeout)) << "initial dark";
  portal.change(2);
  EXPECT_TRUE(eventually([&] { return !prefers_dark(); }, kChangeTimeout)) << "changed to light";
  portal.change(1);
  EXPECT_TRUE(eventually([&] { return prefers_dark(); }, kChangeTimeout)) << "back to dark";
  portal.change(0);
  EXPECT_TRUE(eventually([&] { return !prefers_dark(); }, kChangeTimeout))
      << "no preference: the GTK theme's light";
}

}  // namespace
}  // namespace tavel::testing
