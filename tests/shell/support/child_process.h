// Programs the window tests start, each stopped by its own PID.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavel::testing {

struct ChildOptions {
  std::vector<std::string> argv = {};  // argv[0] is looked up in PATH unless it holds a "/"
  // Changes to this process's environment for the child: a value sets, nullopt removes.
  std::vector<std::pair<std::string, std::optional<std::string>>> env = {};
  bool close_standard_descriptors = false;
  std::optional<uid_t> user = {};  // runs as this user and group id (the caller being root)
  std::string output_file = {};    // standard output and error go here when set
};

// A started program. Stops it (SIGTERM, then SIGKILL) when released, unless it has ended.
class ChildProcess {
 public:
  explicit ChildProcess(const ChildOptions& options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }

  // The wait status once the program has ended within `timeout`, else nullopt.
  std::optional<int> wait_for(std::chrono::milliseconds timeout);
  bool running() { return !wait_for(std::chrono::milliseconds(0)); }

  void stop();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Polls `condition` every 20 ms until it holds or `timeout` passes; answers the last result.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    struct timespec pause = {0, 20'000'000};
    nanosleep(&pause, nullptr);
  }
  return true;
}

// Runs a command-line tool to its end: what it wrote to standard output and error (through
// `output_file`), or nullopt when it did not exit within `timeout`. `env` changes its environment
// as ChildOptions::env does.
std::optional<std::string> run_tool(
    std::vector<std::string> argv, const std::string& output_file,
    std::chrono::milliseconds timeout,
    std::vector<std::pair<std::string, std::optional<std::string>>> env = {});

// What /proc/<pid>/<entry> holds now, empty once the process has gone: a process may end while
// its entry is read, which a stream would report by throwing.
std::string proc_entry(pid_t pid, std::string_view entry);

// The fields of /proc/<pid>/stat after the process's name (" S 1234 ..."), empty once it has gone.
std::string proc_stat_fields(pid_t pid);

// Whether the process `pid`, not necessarily a child of this one, has ended (reaped or not).
bool process_gone(pid_t pid);

// How many threads of the process `pid` are named `name` now.
std::size_t threads_named(pid_t pid, std::string_view name);

// Reads one line written by a program to a pipe (a display number, a bus address).
class LinePipe {
 public:
  LinePipe();
  ~LinePipe();
  int write_end() const { return write_; }  // inherited by children
  // The line `writer` writes; nullopt when it ends first or the time is up.
  std::optional<std::string> read_line(ChildProcess& writer, std::chrono::milliseconds timeout);

 private:
  int read_ = -1;
  int write_ = -1;
};

}  // namespace tavel::testing
