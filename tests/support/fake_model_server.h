// A scripted stand-in for the model server, for tests and for the standalone program
// `fake_model_server`: a real HTTP/1.1 server (cpp-httplib) on a loopback address and a free
// port, answering each path with the replies scripted for it and recording every request.
//
//   FakeModelServer server;  // listening on 127.0.0.1
//   server.script("/api/chat", {chat_reply(R"({"entities":[]})")});
//   server.script("/api/tags", {reply(404, ""), stall_body_after(reply(200, "{}"), 1)});
//   auto client = new_ollama_client(server.url(), 0);
//   ...
//   server.requests()[0].body  // the exact bytes received
//
// The n-th request to a path gets the n-th reply scripted for it, the last one repeating; a path
// without a script gets 404 with an empty body. Any method is answered the same way. Stalled
// replies are released when the server stops, so a test never waits on its own server; an idle
// kept-alive connection is closed after a second, and stopping waits for the open ones, so let
// clients go before their servers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace tavel::test_support {

// How a reply tells where its body ends.
enum class BodyFraming {
  kLength,   // Content-Length
  kChunked,  // Transfer-Encoding: chunked
  kClose,    // neither: the server closes the connection after the body
};

struct ScriptedReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;  // sent besides Content-Type
  // Waits this long, or until the server stops, before sending anything.
  std::chrono::milliseconds head_delay{0};
  // When set (with kLength), the head and only this many bytes of the body are sent
  // (Content-Length still announces the whole body); the connection then stalls until the server
  // stops, or is closed at once when `close_after_partial_body` is set.
  std::optional<std::size_t> partial_body;
  bool close_after_partial_body = false;
  // With kChunked or kClose, the body goes out in pieces as it would from a stream.
  BodyFraming framing = BodyFraming::kLength;
  // With kChunked or kClose: the body, not empty, is sent again and again until the client goes
  // away.
  bool endless = false;
};

// A head_delay long enough to outlast any client time-out: the reply comes only at stop.
inline constexpr std::chrono::milliseconds kUntilStop = std::chrono::hours(1);

// A reply with this status and JSON body.
ScriptedReply reply(int status, std::string body);
// A chat reply whose message content is `content`: {"message":{"role":"assistant","content":…}}.
ScriptedReply chat_reply(std::string_view content);
// A redirect with an empty body.
ScriptedReply redirect_reply(int status, std::string location);
// The same reply, sent only when the server stops.
ScriptedReply stall_head(ScriptedReply scripted);
// The same reply, its body stalling after `bytes` bytes until the server stops.
ScriptedReply stall_body_after(ScriptedReply scripted, std::size_t bytes);
// The same reply, its connection closed after `bytes` bytes of the body.
ScriptedReply cut_body_after(ScriptedReply scripted, std::size_t bytes);
// The same reply, its body's end told by `framing`.
ScriptedReply framed(ScriptedReply scripted, BodyFraming framing);
// The same reply, its body repeated without end, with no length announced (kClose unless
// `framing` says kChunked).
ScriptedReply endless(ScriptedReply scripted, BodyFraming framing = BodyFraming::kClose);

struct RecordedRequest {
  std::string method;
  std::string path;                                 // decoded, without the query
  std::string target;                               // as written in the request line
  std::multimap<std::string, std::string> headers;  // names as sent; no connection details
  std::string body;                                 // the exact bytes received
  int remote_port = 0;  // tells connections apart: requests on one kept-alive connection share it

  // The first value of the header, matched without regard to case; empty when absent.
  std::string header(std::string_view name) const;
};

class FakeModelServer {
 public:
  // Starts listening on `host` (an address, "127.0.0.1" or "::1") at a free port. Aborts the
  // test program when it cannot.
  explicit FakeModelServer(std::string host = "127.0.0.1");
  ~FakeModelServer();
  FakeModelServer(const FakeModelServer&) = delete;
  FakeModelServer& operator=(const FakeModelServer&) = delete;

  int port() const { return port_; }
  // "http://{host}:{port}", an IPv6 host in brackets.
  std::string url() const;

  // Replaces the replies for requests to `path` (the path alone, without the query).
  void script(std::string path, std::vector<ScriptedReply> replies);
  // Called on a server thread for each request as it arrives, before it is answered.
  void on_request(std::function<void(const RecordedRequest&)> observer);

  std::vector<RecordedRequest> requests() const;

  // Stops listening and releases stalled replies; the destructor calls it.
  void stop();

 private:
  ScriptedReply next_reply(const RecordedRequest& request);
  // Waits up to `duration`; false when the server stopped meanwhile.
  bool wait(std::chrono::milliseconds duration);

  std::string host_;
  int port_ = 0;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable stopping_cv_;
  bool stopping_ = false;
  std::map<std::string, std::vector<ScriptedReply>> scripts_;
  std::map<std::string, std::size_t> served_;
  std::vector<RecordedRequest> requests_;
  std::function<void(const RecordedRequest&)> observer_;
};

}  // namespace tavel::test_support
