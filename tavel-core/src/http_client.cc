// Redirects are followed here rather than by cpp-httplib, whose own following would connect to
// whatever host a Location names. Each hop is one plain request: the head is inspected in the
// response handler, and the body is only read when the answer ends the exchange, so a status
// error or a followed redirect never waits for a body.
//
// The body goes through a content receiver that stops the read (cpp-httplib then reports the
// exchange cancelled) once it would pass the client's bound: the rest of the body is never read,
// and the connection, left in the middle of it, is closed rather than kept.
//
// cpp-httplib reports every failed read alike. A read time-out is told apart by the time since
// data last arrived (or since the request started): a wait that ended in a time-out lasted the
// whole read time-out, while a closed connection ends the wait earlier.
#include "http_client.h"

#include <httplib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "loopback_pinning.h"
#include "request_url.h"
#include "tavel/loopback.h"

namespace tavel {
namespace {

constexpr int kMaxRedirects = 5;
constexpr std::size_t kMaxIdleConnections = 100;
constexpr std::chrono::seconds kConnectTimeout{2};
// The one transport text kept in English: the model alerts quote it with a documented wording.
constexpr std::string_view kReadTimedOut = "timed out reading response";

using Clock = std::chrono::steady_clock;

// What the redirect rules read of an answer's head.
struct Head {
  int status = 0;
  std::string location;
};

// One request, without redirects.
struct Exchange {
  std::optional<Head> head;
  std::string body;
  httplib::Error error = httplib::Error::Success;
  bool timed_out = false;
  bool body_too_long = false;
};

std::string origin_key(const RequestTarget& target) {
  return (target.https ? "https://[" : "http://[") + target.host +
         "]:" + std::to_string(target.port);
}

std::string_view transport_error_text(httplib::Error error, bool timed_out) {
  switch (error) {
    case httplib::Error::Connection:
      return "connexion impossible";
    case httplib::Error::ConnectionTimeout:
      return "délai de connexion dépassé";
    case httplib::Error::Read:
      return timed_out ? kReadTimedOut : "lecture de la réponse impossible";
    case httplib::Error::Write:
      return "envoi de la requête impossible";
    case httplib::Error::SSLConnection:
      return "échec de la négociation TLS";
    case httplib::Error::SSLLoadingCerts:
      return "chargement des certificats de confiance impossible";
    case httplib::Error::SSLServerVerification:
      return "échec de la vérification du certificat du serveur";
    default:
      return "échec de la requête";
  }
}

std::string body_too_long_text(std::size_t max_body_bytes) {
  return "corps trop long : lecture arrêtée après " + std::to_string(max_body_bytes) + " octets";
}

std::unique_ptr<httplib::ClientImpl> new_client(const RequestTarget& target,
                                                std::chrono::milliseconds read_timeout) {
  std::unique_ptr<httplib::ClientImpl> client;
  if (target.https) {
    client = std::make_unique<httplib::SSLClient>(target.host, target.port);
  } else {
    client = std::make_unique<httplib::ClientImpl>(target.host, target.port);
  }
  client->set_follow_location(false);
  client->set_keep_alive(true);
  client->set_decompress(false);  // sends no Accept-Encoding: bodies arrive as written
  client->set_connection_timeout(kConnectTimeout);
  client->set_read_timeout(read_timeout);
  client->set_write_timeout(kLongestWait);
  return client;
}

// The pinned URL a redirect leads to, or nothing when it is not followed.
std::optional<std::string> redirect_target(bool post, const Head& head,
                                           std::string_view answered_url) {
  switch (head.status) {
    case 301:
    case 302:
    case 303:
      break;
    case 307:
    case 308:
      if (post) return std::nullopt;
      break;
    default:
      return std::nullopt;
  }
  if (head.location.empty()) return std::nullopt;
  auto pinned = pin_loopback_url(resolve_location(answered_url, head.location));
  if (!pinned) return std::nullopt;
  return std::move(pinned.value());
}

// How one request is sent and its answer read.
struct ExchangeLimits {
  std::chrono::milliseconds read_timeout;
  std::size_t max_body_bytes;
};

// Sends one request; `wants_body` sees the head and decides whether the body is read.
Exchange exchange_once(httplib::ClientImpl& client, const RequestTarget& target, bool post,
                       const std::string& body, const std::function<bool(const Head&)>& wants_body,
                       ExchangeLimits limits) {
  httplib::Request request;
  request.method = post ? "POST" : "GET";
  request.path = target.target;
  if (post) {
    request.set_header("Content-Type", "application/json");
    request.body = body;
  }
  Exchange exchange;
  Clock::time_point last_data = Clock::now();
  bool body_wanted = true;
  request.response_handler = [&](const httplib::Response& response) {
    last_data = Clock::now();
    exchange.head = Head{response.status, response.get_header_value("Location")};
    body_wanted = wants_body(*exchange.head);
    return body_wanted;
  };
  request.content_receiver = [&](const char* data, std::size_t length, std::uint64_t,
                                 std::uint64_t) {
    last_data = Clock::now();
    if (length > limits.max_body_bytes - exchange.body.size()) {
      exchange.body_too_long = true;
      return false;
    }
    exchange.body.append(data, length);
    return true;
  };
  httplib::Response response;
  client.send(request, response, exchange.error);
  if (exchange.head && !body_wanted) exchange.error = httplib::Error::Success;
  exchange.timed_out =
      exchange.error == httplib::Error::Read && Clock::now() - last_data >= limits.read_timeout;
  return exchange;
}

}  // namespace

// Idle clients, each holding at most one open connection, keyed by scheme, address and port.
class HttpClient::ConnectionPool {
 public:
  explicit ConnectionPool(std::chrono::milliseconds read_timeout) : read_timeout_(read_timeout) {}

  std::unique_ptr<httplib::ClientImpl> take(const RequestTarget& target) {
    {
      std::lock_guard lock(mutex_);
      if (auto found = idle_.find(origin_key(target)); found != idle_.end()) {
        auto client = std::move(found->second);
        idle_.erase(found);
        return client;
      }
    }
    return new_client(target, read_timeout_);
  }

  // Keeps the client when no other is idle for its origin and the pool is not full.
  void give_back(const RequestTarget& target, std::unique_ptr<httplib::ClientImpl> client) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kMaxIdleConnections)
      idle_.try_emplace(origin_key(target), std::move(client));
  }

 private:
  const std::chrono::milliseconds read_timeout_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<httplib::ClientImpl>> idle_;
};

HttpClient::HttpClient(std::chrono::milliseconds read_timeout, std::size_t max_body_bytes)
    : read_timeout_(std::min(read_timeout, kLongestWait)),
      max_body_bytes_(max_body_bytes),
      pool_(std::make_unique<ConnectionPool>(read_timeout_)) {}

HttpClient::~HttpClient() = default;

HttpResult HttpClient::get(std::string_view url) const { return send(Method::kGet, url, {}); }

HttpResult HttpClient::post_json(std::string_view url, std::string body) const {
  return send(Method::kPost, url, std::move(body));
}

HttpResult HttpClient::send(Method method, std::string_view url, std::string body) const {
  const std::string first_url(url);
  std::string current = first_url;
  for (int followed = 0;; ++followed) {
    const auto failure = [&](std::string_view what) {
      std::string text = current + ": " + std::string(what);
      if (followed > 0) text += " (redirected from " + first_url + ")";
      return fail(HttpFailure{false, std::move(text)});
    };
    const auto target = parse_request_url(current);
    if (!target) return failure("URL invalide");
    if (!is_loopback_address(target->host))
      return failure("refusée : adresse hors de la boucle locale");

    const bool post = method == Method::kPost;
    std::optional<std::string> next;
    const auto wants_body = [&](const Head& head) {
      if (head.status >= 400) return false;
      next = redirect_target(post, head, current);
      return !next;
    };
    auto client = pool_->take(*target);
    Exchange exchange =
        exchange_once(*client, *target, post, body, wants_body, {read_timeout_, max_body_bytes_});
    if (!exchange.head) return failure(transport_error_text(exchange.error, exchange.timed_out));
    if (exchange.error == httplib::Error::Success) pool_->give_back(*target, std::move(client));

    const int status = exchange.head->status;
    if (status >= 400) return failure("status code " + std::to_string(status));
    if (next) {
      if (followed == kMaxRedirects) return failure("trop de redirections");
      if (post) {
        method = Method::kGet;
        body.clear();
      }
      current = std::move(*next);
      continue;
    }
    if (exchange.body_too_long) return fail(HttpFailure{true, body_too_long_text(max_body_bytes_)});
    if (exchange.error != httplib::Error::Success) {
      return fail(
          HttpFailure{true, std::string(transport_error_text(exchange.error, exchange.timed_out))});
    }
    return HttpReply{status, current, std::move(exchange.body)};
  }
}

}  // namespace tavel
