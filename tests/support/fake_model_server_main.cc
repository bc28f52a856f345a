// fake_model_server: serves scripted model-server replies on loopback until SIGINT or SIGTERM.
//
//   fake_model_server [--host ADDRESS] [--script FILE] [--tags BODY] [--chat-content TEXT]
//                     [--log FILE]
//
// It prints its URL ("http://127.0.0.1:PORT") on the first line of standard output once it
// listens. --tags answers GET /api/tags with BODY; --chat-content answers /api/chat with a message
// whose content is TEXT. --script reads a JSON object mapping paths to arrays of replies:
//   {"/api/chat": [{"status": 200, "body": "…", "content_type": "application/json",
//                   "headers": {"Location": "…"}, "head_delay_ms": 0,
//                   "partial_body": 10, "close_after_partial_body": false},
//                  {"content": "…"}]}
// where "content" stands for a chat reply with that message content, and every key is optional.
// --log appends one JSON object per request (method, target, headers, body) and line to FILE.
#include <signal.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake_model_server.h"

namespace {

using nlohmann::json;
using tavel::test_support::FakeModelServer;
using tavel::test_support::ScriptedReply;

ScriptedReply reply_from_json(const json& item) {
  ScriptedReply reply = item.contains("content")
                            ? tavel::test_support::chat_reply(item.at("content").get<std::string>())
                            : ScriptedReply{};
  reply.status = item.value("status", reply.status);
  reply.body = item.value("body", reply.body);
  reply.content_type = item.value("content_type", reply.content_type);
  const json headers = item.value("headers", json::object());
  for (const auto& [name, value] : headers.items()) {
    reply.headers.emplace_back(name, value.get<std::string>());
  }
  reply.head_delay = std::chrono::milliseconds(item.value("head_delay_ms", 0));
  if (item.contains("partial_body"))
    reply.partial_body = item.at("partial_body").get<std::size_t>();
  reply.close_after_partial_body = item.value("close_after_partial_body", false);
  return reply;
}

void load_script(FakeModelServer& server, const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  const json script = json::parse(file);
  for (const auto& [route, replies] : script.items()) {
    std::vector<ScriptedReply> scripted;
    for (const json& item : replies) scripted.push_back(reply_from_json(item));
    server.script(route, std::move(scripted));
  }
}

int usage() {
  std::cerr << "usage: fake_model_server [--host ADDRESS] [--script FILE] [--tags BODY]"
               " [--chat-content TEXT] [--log FILE]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> options;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (i + 1 >= argc || !name.starts_with("--")) return usage();
    options[name.substr(2)] = argv[i + 1];
  }
  for (const auto& [name, value] : options) {
    if (name != "host" && name != "script" && name != "tags" && name != "chat-content" &&
        name != "log") {
      return usage();
    }
  }

  // The signals are taken by sigwait below, not by the server's threads.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  FakeModelServer server(options.contains("host") ? options["host"] : "127.0.0.1");
  try {
    if (options.contains("script")) load_script(server, options["script"]);
  } catch (const std::exception& error) {
    std::cerr << "fake_model_server: " << error.what() << "\n";
    return 1;
  }
  if (options.contains("tags"))
    server.script("/api/tags", {tavel::test_support::reply(200, options["tags"])});
  if (options.contains("chat-content")) {
    server.script("/api/chat", {tavel::test_support::chat_reply(options["chat-content"])});
  }
  std::ofstream log;
  std::mutex log_mutex;
  if (options.contains("log")) {
    log.open(options["log"], std::ios::app);
    server.on_request([&](const tavel::test_support::RecordedRequest& request) {
      json headers = json::object();
      for (const auto& [name, value] : request.headers) headers[name] = value;
      std::lock_guard lock(log_mutex);
      log << json{{"method", request.method},
                  {"target", request.target},
                  {"headers", headers},
                  {"body", request.body}}
                 .dump(-1, ' ', false, json::error_handler_t::replace)
          << std::endl;
    });
  }

  std::cout << server.url() << std::endl;
  int signal = 0;
  sigwait(&signals, &signal);
  server.stop();
  return 0;
}
