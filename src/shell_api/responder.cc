/*
 * Delivers each command's single answer to its sink, and refuses the command by name when the
 * responder is released unanswered.
 */
#include "responder.h"

#include <cassert>
#include <utility>

namespace tavel {

std::string command_not_found_error(std::string_view command) {
  return "commande inconnue : " + std::string(command);
}

Responder::Responder(std::string command, Sink sink)
    : command_(std::move(command)), sink_(std::move(sink)) {}

Responder::Responder(Responder&& other) noexcept
    : command_(std::move(other.command_)), sink_(std::exchange(other.sink_, nullptr)) {}

Responder::~Responder() {
  if (sink_) answer(false, command_not_found_error(command_));
}

void Responder::ok(std::string json) { answer(true, std::move(json)); }

void Responder::error(std::string message) { answer(false, std::move(message)); }

void Responder::answer(bool ok, std::string text) {
  assert(sink_ && "a command answers exactly once");
  // The sink is emptied before it is called, so both the destructor and a second answer see the
  // call as answered.
  std::exchange(sink_, nullptr)(Answer{ok, std::move(text)});
}

}  // namespace tavel
