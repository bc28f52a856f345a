// The blocking HTTP/1.1 client of the model-server exchanges, over cpp-httplib.
//
// Every request goes straight to a literal loopback address: URLs are pinned before they get
// here, a redirect is followed only to a target that passes the loopback policy (and is pinned in
// turn), and a URL whose host is not a loopback address is refused before any socket is opened.
// No proxy is ever used, whatever the environment says. Idle connections are kept for reuse, one
// per address and port, a hundred at most.
//
// Thread-safe: copies of a shared handle may send from several threads at once. Not copyable (it
// owns the pool of idle connections); share it through a pointer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tavel/result.h"

namespace tavel {

// An answer below 400 that ends the exchange: a success, or a redirect that was not followed.
struct HttpReply {
  int status = 0;
  std::string url;  // the URL that gave this answer
  std::string body;
};

struct HttpFailure {
  // False: no usable answer (connection, time-out before the head, protocol, redirect or status
  // failure). True: the head arrived but reading the body failed.
  bool reading_body = false;
  // For a status error "{url}: status code {n}", with " (redirected from {first url})" after
  // redirects; transport failures read the same way with their own French description, such as
  // "connexion impossible". A read time-out, in the head or inside the body, is the one text kept
  // in English, exactly "timed out reading response": the model alerts quote it. A body past the
  // client's bound reads "corps trop long : lecture arrêtée après {bound} octets".
  std::string text;
};

using HttpResult = Result<HttpReply, HttpFailure>;

// The longest wait the client can arm: each wait goes to poll() in int milliseconds.
inline constexpr std::chrono::milliseconds kLongestWait{0x7fffffff};

class HttpClient {
 public:
  // `read_timeout` bounds every single wait for data from the server, the wait for the status
  // line and headers included; it is capped at kLongestWait. Connecting waits 2 s per attempt.
  // A body longer than `max_body_bytes` is not read past that many bytes, whatever its framing
  // (Content-Length, chunked, or ended by the connection's close, or endless): the exchange
  // fails with reading_body set, so a reply holds at most that much memory.
  HttpClient(std::chrono::milliseconds read_timeout, std::size_t max_body_bytes);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // GET without body and without headers of its own; follows 301, 302, 303, 307 and 308.
  HttpResult get(std::string_view url) const;
  // POST with "Content-Type: application/json". 301, 302 and 303 are followed as a GET without
  // body; 307 and 308 are not followed.
  HttpResult post_json(std::string_view url, std::string body) const;

  std::chrono::milliseconds read_timeout() const { return read_timeout_; }

 private:
  class ConnectionPool;
  enum class Method { kGet, kPost };

  HttpResult send(Method method, std::string_view url, std::string body) const;

  std::chrono::milliseconds read_timeout_;
  std::size_t max_body_bytes_;
  std::unique_ptr<ConnectionPool> pool_;
};

}  // namespace tavel
