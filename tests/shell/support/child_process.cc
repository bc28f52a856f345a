/*
 * Linux helpers that let tests run and watch child processes. ChildProcess forks and execs a
 * program with the parent's environment plus overrides, optional output redirection and an
 * optional user change. wait_for or stop reaps the child, and the collected status is cached so
 * later calls do not wait again. The /proc readers report a process's state and thread names.
 * LinePipe reads newline-terminated lines that a child writes, until the child ends or a timeout
 * passes. wait_for and read_line poll through eventually.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

extern char** environ;

namespace tavel::testing {
namespace {

// A name with a slash is used as given. Otherwise each PATH entry is tried in order and the first
// executable wins, with "/usr/bin:/bin" when PATH is unset. For example, "a::b" tries "a/x", "/x",
// then "b/x".
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The loop uses "<=" so that the last entry, which ends at dirs.size(), is tried; start then
  // passes the end and the loop stops.
  while (start <= dirs.size()) {
    const auto end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  throw std::runtime_error("program not found: " + name);
}

}  // namespace

ChildProcess::ChildProcess(const ChildOptions& options) {
  // Everything the child needs is prepared before fork(): after it, only exec-safe calls.
  const std::string program = find_program(options.argv.at(0));
  std::vector<char*> argv;
  for (const auto& arg : options.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  // A map lets options.env replace an inherited variable by name or, with an empty optional,
  // remove it.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : options.env) {
    if (value) {
      variables[name] = *value;
    } else {
      variables.erase(name);
    }
  }
  std::vector<std::string> env_text;
  for (const auto& [name, value] : variables) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp points into env_text, which must not change until execve.
  for (auto& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    if (!options.output_file.empty()) {
      // The output file is created with mode 0600 and truncated, and both stdout and stderr go to
      // it.
      const int out = open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      close(out);
    }
    // The group is set before the user because after setuid the process may no longer be allowed
    // to change its group; exit code 126 tells this failure apart from an exec failure, which
    // gives 127.
    if (options.user && (setgid(*options.user) != 0 || setuid(*options.user) != 0)) _exit(126);
    if (options.close_standard_descriptors) {
      close(STDIN_FILENO);
      close(STDOUT_FILENO);
      close(STDERR_FILENO);
    }
    // execve returns only on failure; _exit then skips the exit handlers and stdio buffers copied
    // from the parent.
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() { stop(); }

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  // A cached status is returned at once; WNOHANG keeps each poll from blocking.
  if (status_) return status_;
  eventually(
      [&] {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
      },
      timeout);
  return status_;
}

void ChildProcess::stop() {
  // There is nothing to do when fork failed or the child was already reaped.
  if (pid_ <= 0 || status_) return;
  kill(pid_, SIGTERM);
  // The child gets SIGTERM and three seconds to exit, then SIGKILL and a blocking waitpid, so it
  // is reaped before stop returns.
  if (!wait_for(std::chrono::seconds(3))) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = status;
  }
}

std::optional<std::string> run_tool(
    std::vector<std::string> argv, const std::string& output_file,
    std::chrono::milliseconds timeout,
    std::vector<std::pair<std::string, std::optional<std::string>>> env) {
  ChildProcess tool(
      ChildOptions{.argv = std::move(argv), .env = std::move(env), .output_file = output_file});
  const auto status = tool.wait_for(timeout);
  // No output is returned on timeout or when the tool ended by a signal; a nonzero exit status
  // still returns the output.
  if (!status || !WIFEXITED(*status)) return std::nullopt;
  std::ifstream in(output_file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string proc_entry(pid_t pid, std::string_view entry) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + std::string(entry);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // An empty string means the entry could not be opened or a read failed; callers treat empty as
  // meaning the process is gone.
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return got < 0 ? std::string() : text;
}

std::string proc_stat_fields(pid_t pid) {
  // "pid (name) state ppid ...": the name may hold blanks and parentheses.
  const std::string stat = proc_entry(pid, "stat");
  const auto name_end = stat.rfind(')');
  // Searching from the right skips any ')' in the name, so the result starts at the blank before
  // the state, as in " S 1 ...".
  return name_end == std::string::npos ? std::string() : stat.substr(name_end + 1);
}

bool process_gone(pid_t pid) {
  // A process that has ended but is not yet reaped is in state Z.
  const std::string fields = proc_stat_fields(pid);
  // An empty result means the /proc entry no longer exists.
  return fields.empty() || fields.compare(0, 2, " Z") == 0;
}

std::size_t threads_named(pid_t pid, std::string_view name) {
  std::size_t count = 0;
  std::error_code error;
  std::filesystem::directory_iterator threads("/proc/" + std::to_string(pid) + "/task", error);
  // Directory errors end the loop quietly, so a vanished process counts zero threads.
  for (; !error && threads != std::filesystem::directory_iterator(); threads.increment(error)) {
    const std::string comm =
        proc_entry(pid, "task/" + threads->path().filename().string() + "/comm");
    // comm ends with a newline, which is cut off before comparing.
    if (comm.substr(0, comm.find('\n')) == name) ++count;
  }
  return count;
}

LinePipe::LinePipe() {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
  read_ = fds[0];
  write_ = fds[1];
  // Only the read end is close-on-exec, so the write end stays open across exec and a child can
  // write to it.
  fcntl(read_, F_SETFD, FD_CLOEXEC);
}

LinePipe::~LinePipe() {
  close(read_);
  close(write_);
}

std::optional<std::string> LinePipe::read_line(ChildProcess& writer,
                                               std::chrono::milliseconds timeout) {
  std::string line;
  bool complete = false;
  eventually(
      [&] {
        pollfd watched = {read_, POLLIN, 0};
        char c = 0;
        // Reads one byte at a time while data is ready, so nothing after the newline is consumed.
        // A zero poll timeout never blocks, and eventually retries.
        while (!complete && poll(&watched, 1, 0) > 0 && read(read_, &c, 1) == 1) {
          if (c == '\n') {
            complete = true;
          } else {
            line += c;
          }
        }
        // Stops waiting once the writer has exited; a line without its newline then gives no
        // result.
        return complete || !writer.running();
      },
      timeout);
  if (!complete) return std::nullopt;
  return line;
}

}  // namespace tavel::testing
