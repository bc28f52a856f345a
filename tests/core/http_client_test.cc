#include "http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake_model_server.h"
#include "request_url.h"
#include "test_network.h"

namespace tavel {
namespace {

using test_support::BodyFraming;
using test_support::cut_body_after;
using test_support::endless;
using test_support::FakeModelServer;
using test_support::framed;
using test_support::redirect_reply;
using test_support::reply;
using test_support::ScriptedReply;
using test_support::stall_body_after;
using test_support::stall_head;

constexpr std::chrono::milliseconds kReadTimeout{1000};
constexpr std::size_t kMaxBody = 64 * 1024;

TEST(ParseRequestUrl, ReadsLiteralAddressesOnly) {
  struct Case {
    std::string_view url;
    bool https;
    std::string_view host;
    std::uint16_t port;
    std::string_view target;
  };
  const Case accepted[] = {
      {"http://127.0.0.1:11434", false, "127.0.0.1", 11434, "/"},
      {"http://127.0.0.1", false, "127.0.0.1", 80, "/"},
      {"http://127.0.0.1:/", false, "127.0.0.1", 80, "/"},
      {"https://[::1]/x?y#fragment", true, "::1", 443, "/x?y"},
      {"http://127.0.0.1:8?q=1/api/tags", false, "127.0.0.1", 8, "/?q=1/api/tags"},
      {"http://10.0.0.1:8/base?k=1/api/tags", false, "10.0.0.1", 8, "/base?k=1/api/tags"},
  };
  for (const Case& c : accepted) {
    const auto request = parse_request_url(c.url);
    ASSERT_TRUE(request) << c.url;
    EXPECT_EQ(request->https, c.https) << c.url;
    EXPECT_EQ(request->host, c.host) << c.url;
    EXPECT_EQ(request->port, c.port) << c.url;
    EXPECT_EQ(request->target, c.target) << c.url;
  }
  for (std::string_view url :
       {"http://localhost:11434", "http://[127.0.0.1]:80", "http://[::1", "http://[::1]x",
        "http://127.0.0.1:abc", "http://127.0.0.1:+80", "http://127.0.0.1:65536",
        "http://127.0.0.1:80:90", "http://u@127.0.0.1", "ftp://127.0.0.1", "127.0.0.1:80"}) {
    EXPECT_FALSE(parse_request_url(url)) << url;
  }
}

TEST(ResolveLocation, FollowsTheFormsOfAReference) {
  const std::string_view answered = "http://127.0.0.1:8/a/b?q#f";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://127.0.0.2:9/x", "http://127.0.0.2:9/x"},
      {"ftp://h/x", "ftp://h/x"},
      {"//127.0.0.2:9/x", "http://127.0.0.2:9/x"},
      {"/x?y", "http://127.0.0.1:8/x?y"},
      {" /x\t", "http://127.0.0.1:8/x"},
      {"c", "http://127.0.0.1:8/a/c"},
      {"?z", "http://127.0.0.1:8/a/b?z"},
      {"#g", "http://127.0.0.1:8/a/b?q#g"},
  };
  for (const auto& [location, resolved] : cases) {
    EXPECT_EQ(resolve_location(answered, location), resolved) << location;
  }
  EXPECT_EQ(resolve_location("http://127.0.0.1:8", "c"), "http://127.0.0.1:8/c");
}

class HttpClientTest : public ::testing::Test {
 protected:
  std::string url(std::string_view path) const { return server_.url() + std::string(path); }

  FakeModelServer server_;
  HttpClient client_{kReadTimeout, kMaxBody};
};

TEST_F(HttpClientTest, SendsOnlyItsOwnHeadersAndKeepsTheConnection) {
  server_.script("/api/tags", {reply(200, "{}")});
  server_.script("/api/chat", {reply(200, "[]")});
  const auto got = client_.get(url("/api/tags"));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got.value().status, 200);
  EXPECT_EQ(got.value().url, url("/api/tags"));
  EXPECT_EQ(got.value().body, "{}");
  const auto posted = client_.post_json(url("/api/chat"), R"({"a":1})");
  ASSERT_TRUE(posted.ok());
  EXPECT_EQ(posted.value().body, "[]");

  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string host = "127.0.0.1:" + std::to_string(server_.port());
  const std::string agent = requests[0].header("User-Agent");
  EXPECT_TRUE(agent.starts_with("cpp-httplib/")) << agent;
  using Headers = std::multimap<std::string, std::string>;
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].headers,
            (Headers{{"Accept", "*/*"}, {"Host", host}, {"User-Agent", agent}}));
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].headers, (Headers{{"Accept", "*/*"},
                                          {"Content-Length", "7"},
                                          {"Content-Type", "application/json"},
                                          {"Host", host},
                                          {"User-Agent", agent}}));
  EXPECT_EQ(requests[1].body, R"({"a":1})");
  EXPECT_EQ(requests[0].remote_port, requests[1].remote_port);
}

TEST_F(HttpClientTest, RedirectRulesDependOnTheMethod) {
  struct Case {
    bool post;
    int status;
    bool followed;  // always as a GET without body
  };
  const Case cases[] = {
      {false, 301, true}, {false, 302, true}, {false, 303, true},  {false, 307, true},
      {false, 308, true}, {true, 301, true},  {true, 302, true},   {true, 303, true},
      {true, 307, false}, {true, 308, false}, {false, 300, false}, {false, 304, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.post ? "POST " : "GET ") << c.status);
    FakeModelServer server;
    server.script("/from", {redirect_reply(c.status, "/to")});
    server.script("/to", {reply(200, "arrived")});
    const std::string from = server.url() + "/from";
    const HttpClient client(kReadTimeout, kMaxBody);
    const auto answer = c.post ? client.post_json(from, "{}") : client.get(from);
    ASSERT_TRUE(answer.ok());
    const auto requests = server.requests();
    if (c.followed) {
      EXPECT_EQ(answer.value().url, server.url() + "/to");
      EXPECT_EQ(answer.value().body, "arrived");
      ASSERT_EQ(requests.size(), 2u);
      EXPECT_EQ(requests[1].method, "GET");
      EXPECT_EQ(requests[1].body, "");
      EXPECT_EQ(requests[1].header("Content-Type"), "");
    } else {
      EXPECT_EQ(answer.value().status, c.status);
      EXPECT_EQ(answer.value().url, from);
      EXPECT_EQ(requests.size(), 1u);
    }
  }
}

TEST_F(HttpClientTest, FollowsAtMostFiveRedirects) {
  for (int i = 0; i < 6; ++i) {
    const std::string from = std::to_string(i);
    const std::string to = std::to_string(i + 1);
    server_.script("/r" + from, {redirect_reply(302, "r" + to)});
  }
  server_.script("/r6", {reply(200, "end")});
  const auto five = client_.get(url("/r1"));
  ASSERT_TRUE(five.ok());
  EXPECT_EQ(five.value().body, "end");

  const auto six = client_.get(url("/r0"));
  ASSERT_FALSE(six.ok());
  EXPECT_FALSE(six.error().reading_body);
  EXPECT_EQ(six.error().text,
            url("/r5") + ": trop de redirections (redirected from " + url("/r0") + ")");
  EXPECT_EQ(server_.requests().size(), 6u + 6u);
}

TEST_F(HttpClientTest, RedirectsOutsideTheLoopbackPolicyAreNotFollowed) {
  FakeModelServer elsewhere;  // reachable, so only the policy keeps requests away from it
  const std::string port = std::to_string(elsewhere.port());
  for (const std::string& location : {
           "http://user@127.0.0.1:" + port + "/x",
           "http://localhost.:" + port + "/x",
           "HTTP://127.0.0.1:" + port + "/x",
           "ftp://127.0.0.1:" + port + "/x",
       }) {
    server_.script("/from", {redirect_reply(302, location)});
    const auto answer = client_.get(url("/from"));
    ASSERT_TRUE(answer.ok()) << location;
    EXPECT_EQ(answer.value().status, 302) << location;
    EXPECT_EQ(answer.value().url, url("/from")) << location;
  }
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(HttpClientTest, NothingIsSentToANonLoopbackAddress) {
  const auto address = test_support::non_loopback_ipv4();
  if (!address) GTEST_SKIP() << "this machine has no non-loopback IPv4 address";
  FakeModelServer outside(*address);
  outside.script("/api/tags", {reply(200, "{}")});

  server_.script("/from", {redirect_reply(307, outside.url() + "/api/tags")});
  const auto redirected = client_.get(url("/from"));
  ASSERT_TRUE(redirected.ok());
  EXPECT_EQ(redirected.value().status, 307);

  const auto direct = client_.get(outside.url() + "/api/tags");
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(direct.error().text,
            outside.url() + "/api/tags: refusée : adresse hors de la boucle locale");
  EXPECT_TRUE(outside.requests().empty());
}

TEST_F(HttpClientTest, ARedirectToLocalhostIsPinnedThenFollowed) {
  FakeModelServer target;
  target.script("/x", {reply(200, "pinned")});
  const std::string port = std::to_string(target.port());
  server_.script("/from", {redirect_reply(308, "http://localhost:" + port + "/x")});
  const HttpClient client(kReadTimeout, kMaxBody);
  const auto answer = client.get(url("/from"));
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value().body, "pinned");
  EXPECT_EQ(answer.value().url, "http://127.0.0.1:" + port + "/x");
  ASSERT_EQ(target.requests().size(), 1u);
  EXPECT_EQ(target.requests()[0].header("Host"), "127.0.0.1:" + port);
}

TEST_F(HttpClientTest, RefusesUrlsThatWereNotPinned) {
  const auto answer = client_.get("http://localhost:" + std::to_string(server_.port()) + "/x");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().text,
            "http://localhost:" + std::to_string(server_.port()) + "/x: URL invalide");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(HttpClientTest, StatusErrorsNameTheAnsweredAndTheFirstUrl) {
  server_.script("/missing", {reply(404, "not found")});
  server_.script("/from", {redirect_reply(301, "/missing")});
  const auto direct = client_.post_json(url("/missing"), "{}");
  ASSERT_FALSE(direct.ok());
  EXPECT_FALSE(direct.error().reading_body);
  EXPECT_EQ(direct.error().text, url("/missing") + ": status code 404");
  const auto redirected = client_.get(url("/from"));
  ASSERT_FALSE(redirected.ok());
  EXPECT_EQ(redirected.error().text,
            url("/missing") + ": status code 404 (redirected from " + url("/from") + ")");
}

TEST_F(HttpClientTest, TellsFailuresBeforeTheHeadFromFailuresInTheBody) {
  const std::string body = R"({"models":[]})";
  server_.script("/stall-head", {stall_head(reply(200, body))});
  server_.script("/stall-body", {stall_body_after(reply(200, body), 5)});
  server_.script("/cut-body", {cut_body_after(reply(200, body), 5)});
  struct Case {
    std::string path;
    bool reading_body;
    std::string text;
  };
  const Case cases[] = {
      {"/stall-head", false, url("/stall-head") + ": timed out reading response"},
      {"/stall-body", true, "timed out reading response"},
      {"/cut-body", true, "lecture de la réponse impossible"},
  };
  for (const Case& c : cases) {
    const auto answer = client_.get(url(c.path));
    ASSERT_FALSE(answer.ok()) << c.path;
    EXPECT_EQ(answer.error().reading_body, c.reading_body) << c.path;
    EXPECT_EQ(answer.error().text, c.text) << c.path;
  }
}

// The bug: a reply was read whole, however long, and an endless one until memory ran out.
TEST(HttpClient, ReadsNoBodyPastItsBound) {
  constexpr std::size_t kBound = 1000;
  const std::string fits(kBound, 'a');
  const std::string past = fits + "b";
  struct Case {
    const char* name;
    ScriptedReply answer;
    bool read;
  };
  const Case cases[] = {
      {"Content-Length, at the bound", reply(200, fits), true},
      {"chunked, at the bound", framed(reply(200, fits), BodyFraming::kChunked), true},
      {"ended by the close, at the bound", framed(reply(200, fits), BodyFraming::kClose), true},
      {"Content-Length, one byte past", reply(200, past), false},
      {"chunked, one byte past", framed(reply(200, past), BodyFraming::kChunked), false},
      {"ended by the close, one byte past", framed(reply(200, past), BodyFraming::kClose), false},
      {"endless, no length", endless(reply(200, R"({"models":[)")), false},
      {"endless, chunked", endless(reply(200, R"({"models":[)"), BodyFraming::kChunked), false},
  };
  FakeModelServer server;
  const HttpClient client(kReadTimeout, kBound);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.script("/api/tags", {c.answer});
    const auto answer = client.get(server.url() + "/api/tags");
    if (c.read) {
      ASSERT_TRUE(answer.ok()) << answer.error().text;
      EXPECT_EQ(answer.value().body, fits);
    } else {
      ASSERT_FALSE(answer.ok());
      EXPECT_TRUE(answer.error().reading_body);
      EXPECT_EQ(answer.error().text, "corps trop long : lecture arrêtée après 1000 octets");
    }
  }
  // The connection left in the middle of a body is not reused: the next request is answered.
  server.script("/api/tags", {reply(200, "{}")});
  ASSERT_TRUE(client.get(server.url() + "/api/tags").ok());
}

TEST(HttpClient, ReportsARefusedConnection) {
  const std::string url =
      "http://127.0.0.1:" + std::to_string(test_support::unused_loopback_port()) + "/api/tags";
  const auto answer = HttpClient(kReadTimeout, kMaxBody).get(url);
  ASSERT_FALSE(answer.ok());
  EXPECT_FALSE(answer.error().reading_body);
  EXPECT_EQ(answer.error().text, url + ": connexion impossible");
}

// Sets environment variables for one test and restores them after.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::map<std::string, std::string>& variables) {
    for (const auto& [name, value] : variables) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(HttpClientTest, ProxyVariablesChangeNothing) {
  FakeModelServer proxy;
  const ScopedEnvironment environment({{"http_proxy", proxy.url()},
                                       {"HTTP_PROXY", proxy.url()},
                                       {"https_proxy", proxy.url()},
                                       {"HTTPS_PROXY", proxy.url()},
                                       {"all_proxy", proxy.url()},
                                       {"ALL_PROXY", proxy.url()}});
  server_.script("/api/tags", {reply(200, "{}")});
  const HttpClient client(kReadTimeout, kMaxBody);
  ASSERT_TRUE(client.get(url("/api/tags")).ok());
  EXPECT_TRUE(client.post_json(url("/api/chat"), "{}").error().text.ends_with("status code 404"));
  EXPECT_EQ(server_.requests().size(), 2u);
  EXPECT_TRUE(proxy.requests().empty());
}

// A TLS server on 127.0.0.1 whose certificate, valid for that address, no authority signed.
class SelfSignedServer {
 public:
  SelfSignedServer() {
    key_ = EVP_RSA_gen(2048);
    certificate_ = X509_new();
    X509_set_version(certificate_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate_), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate_), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate_), 3600);
    X509_set_pubkey(certificate_, key_);
    X509_NAME* name = X509_get_subject_name(certificate_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate_, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate_, certificate_, nullptr, nullptr, 0);
    X509_EXTENSION* names =
        X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(certificate_, names, -1);
    X509_EXTENSION_free(names);
    X509_sign(certificate_, key_, EVP_sha256());

    server_ = std::make_unique<httplib::SSLServer>(certificate_, key_);
    server_->Get(".*", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      response.set_content("{}", "application/json");
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~SelfSignedServer() {
    server_->stop();
    thread_.join();
    X509_free(certificate_);
    EVP_PKEY_free(key_);
  }

  int port() const { return port_; }
  int requests() const { return requests_; }

 private:
  EVP_PKEY* key_ = nullptr;
  X509* certificate_ = nullptr;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> requests_ = 0;
};

TEST(HttpClient, HttpsVerifiesTheServerCertificate) {
  SelfSignedServer server;
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/api/tags";
  const auto answer = HttpClient(kReadTimeout, kMaxBody).get(url);
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().text, url + ": échec de la vérification du certificat du serveur");
  EXPECT_EQ(server.requests(), 0);
}

}  // namespace
}  // namespace tavel
