// The answer channel of one command call from the page: the shell makes one per call, the
// command dispatcher answers through it. Free of any toolkit type and of the commands, so the
// shell owns it and tests drive the dispatcher with JSON in and out.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tavel {

// The refusal of a name that is no command: "commande inconnue : {name}".
std::string command_not_found_error(std::string_view command);

// A command answers exactly once: ok() with the JSON text of its result, or error() with the text
// that rejects the page's call (the page sees exactly that text). A Responder released without an
// answer means the name is no command of the application: it answers with
// command_not_found_error(). Move-only; it may be moved to another thread and answered there.
class Responder {
 public:
  struct Answer {
    bool ok;
    std::string text;  // the JSON result when ok, else the error text
  };
  using Sink = std::function<void(Answer)>;

  // `sink` receives the one answer, on the thread that gives it.
  Responder(std::string command, Sink sink);
  Responder(Responder&& other) noexcept;
  Responder& operator=(Responder&&) = delete;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  const std::string& command() const { return command_; }

  // Precondition for both: no answer given yet.
  void ok(std::string json);
  void error(std::string message);

 private:
  void answer(bool ok, std::string text);

  std::string command_;
  Sink sink_;  // empty once answered or moved from
};

}  // namespace tavel
