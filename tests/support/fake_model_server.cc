/*
 * Implements the scripted HTTP server. The constructor installs one handler for GET, POST, PUT and
 * DELETE on every path. That handler records each request under the mutex, passes it to the
 * observer outside the lock, then takes the path's next scripted reply and sends it with the
 * framing, delay or truncation that reply asks for. Every stall waits on one condition variable
 * that stop() signals, so stalled handlers return once stopping_ is set, before the server thread
 * is joined.
 */
#include "fake_model_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>

namespace tavel::test_support {
namespace {

// Smallest size an endless body's piece is grown to before the provider writes it; a piece is the
// body repeated whole, so it may run past this.
constexpr std::size_t kEndlessPieceBytes = 64 * 1024;

// Duplicated header names are all kept, since headers is a multimap; only the connection
// pseudo-headers are dropped.
RecordedRequest record(const httplib::Request& request) {
  RecordedRequest recorded{request.method, request.path,       request.target, {},
                           request.body,   request.remote_port};
  for (const auto& [name, value] : request.headers) {
    // cpp-httplib adds the connection's addresses as pseudo-headers.
    if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" ||
        name == "REMOTE_PORT") {
      continue;
    }
    recorded.headers.emplace(name, value);
  }
  return recorded;
}

}  // namespace

ScriptedReply reply(int status, std::string body) {
  ScriptedReply scripted;
  scripted.status = status;
  scripted.body = std::move(body);
  return scripted;
}

// The content goes through nlohmann::json, so quotes or newlines in it come out escaped in the
// body.
ScriptedReply chat_reply(std::string_view content) {
  const nlohmann::json body = {{"message", {{"role", "assistant"}, {"content", content}}}};
  return reply(200, body.dump());
}

ScriptedReply redirect_reply(int status, std::string location) {
  ScriptedReply scripted = reply(status, "");
  scripted.content_type = "text/plain";
  scripted.headers.emplace_back("Location", std::move(location));
  return scripted;
}

ScriptedReply stall_head(ScriptedReply scripted) {
  scripted.head_delay = kUntilStop;
  return scripted;
}

ScriptedReply stall_body_after(ScriptedReply scripted, std::size_t bytes) {
  scripted.partial_body = bytes;
  return scripted;
}

ScriptedReply cut_body_after(ScriptedReply scripted, std::size_t bytes) {
  scripted.partial_body = bytes;
  scripted.close_after_partial_body = true;
  return scripted;
}

ScriptedReply framed(ScriptedReply scripted, BodyFraming framing) {
  scripted.framing = framing;
  return scripted;
}

ScriptedReply endless(ScriptedReply scripted, BodyFraming framing) {
  // Any framing other than kChunked, kLength included, becomes kClose, because an endless body has
  // no length to announce.
  scripted.framing = framing == BodyFraming::kChunked ? framing : BodyFraming::kClose;
  scripted.endless = true;
  return scripted;
}

// Lengths must match and letters are compared through tolower; among duplicates the multimap's own
// order decides, which sorts names case-sensitively and keeps insertion order for equal names.
std::string RecordedRequest::header(std::string_view name) const {
  const auto same_letters = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  };
  for (const auto& [key, value] : headers) {
    if (std::ranges::equal(key, name, same_letters)) return value;
  }
  return {};
}

FakeModelServer::FakeModelServer(std::string host)
    : host_(std::move(host)), server_(std::make_unique<httplib::Server>()) {
  const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
    // The request is recorded before the reply is chosen, so it counts even when the server stops
    // during its delay.
    const RecordedRequest recorded = record(request);
    std::function<void(const RecordedRequest&)> observer;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(recorded);
      // The observer is copied under the lock and called after it is released, so an observer may
      // call requests() or script() without locking the non-recursive mutex twice.
      observer = observer_;
    }
    if (observer) observer(recorded);
    const ScriptedReply reply = next_reply(recorded);
    // When stop() arrives during the delay, the handler returns with the response untouched.
    if (!wait(reply.head_delay)) return;
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    if (reply.framing != BodyFraming::kLength) {
      // No length announced: the body goes out as it comes, ended by the last chunk or by
      // closing the connection; an endless one until writing to the client fails.
      const bool chunked = reply.framing == BodyFraming::kChunked;
      std::string piece = reply.body;
      // An endless body goes out in pieces of some size: one write per repetition of a short
      // body would take seconds to reach a client's bound.
      while (reply.endless && !piece.empty() && piece.size() < kEndlessPieceBytes) {
        piece += reply.body;
      }
      const auto provider = [piece, endless = reply.endless, chunked](std::size_t offset,
                                                                      httplib::DataSink& sink) {
        // A finite provider reaches this once offset has passed every byte; an endless one ignores
        // offset and writes the whole piece on each call, ending only when sink.write fails.
        if (!endless && offset >= piece.size()) {
          if (!chunked) return false;  // cpp-httplib closes the connection on a failed provider
          sink.done();
          return true;
        }
        const std::size_t from = endless ? 0 : offset;
        return sink.write(piece.data() + from, piece.size() - from);
      };
      if (chunked) {
        response.set_chunked_content_provider(reply.content_type.c_str(), provider);
      } else {
        response.set_content_provider(reply.content_type.c_str(), provider);
      }
      return;
    }
    if (!reply.partial_body) {
      response.set_content(reply.body, reply.content_type.c_str());
      return;
    }
    // Content-Length announces the full body while the provider writes at most partial_body bytes;
    // a partial_body above the body size sends the whole body and then stalls or fails all the
    // same.
    response.set_content_provider(
        reply.body.size(), reply.content_type.c_str(),
        [this, reply](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          // With a 100-byte body and partial_body 10, the call at offset 0 writes 10 bytes and
          // returns true; the call at offset 10 stalls until stop, unless told to close, then
          // returns false.
          const std::size_t sent = std::min(*reply.partial_body, reply.body.size());
          if (offset < sent) {
            sink.write(reply.body.data() + offset, sent - offset);
            return true;
          }
          if (!reply.close_after_partial_body) wait(kUntilStop);
          return false;
        });
  };
  // A kept-alive connection holds a server thread, and stopping waits for it: keep idle ones short.
  server_->set_keep_alive_timeout(1);
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Delete(".*", handler);
  port_ = server_->bind_to_any_port(host_);
  if (port_ <= 0) {
    std::cerr << "fake model server: cannot listen on " << host_ << "\n";
    std::abort();
  }
  // listen_after_bind runs the accept loop on its own thread; spinning on is_running means the
  // constructor returns only once the server is running.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeModelServer::~FakeModelServer() { stop(); }

std::string FakeModelServer::url() const {
  const bool ipv6 = host_.find(':') != std::string::npos;
  return "http://" + (ipv6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port_);
}

void FakeModelServer::script(std::string path, std::vector<ScriptedReply> replies) {
  std::lock_guard lock(mutex_);
  scripts_[path] = std::move(replies);
  // Resetting the counter makes a rescripted path start again from its first reply.
  served_[path] = 0;
}

void FakeModelServer::on_request(std::function<void(const RecordedRequest&)> observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::vector<RecordedRequest> FakeModelServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Only the first call goes on; later ones, such as the destructor's after an explicit stop(),
// return at once. Waiters are woken before server_->stop() so stalled handlers finish and the
// thread can be joined.
void FakeModelServer::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
  }
  stopping_cv_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

ScriptedReply FakeModelServer::next_reply(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  const auto script = scripts_.find(request.path);
  // An empty reply list counts as no script and gets the 404.
  if (script == scripts_.end() || script->second.empty()) {
    ScriptedReply not_found = reply(404, "");
    not_found.content_type = "text/plain";
    return not_found;
  }
  std::size_t& served = served_[request.path];
  // With replies {a, b}, requests one, two and three get a, b, b, while served keeps counting up.
  const std::size_t index = std::min(served, script->second.size() - 1);
  ++served;
  return script->second[index];
}

bool FakeModelServer::wait(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // The predicate reads stopping_, so a stop before the call returns false at once; true means the
  // whole duration passed without a stop.
  return !stopping_cv_.wait_for(lock, duration, [this] { return stopping_; });
}

}  // namespace tavel::test_support
