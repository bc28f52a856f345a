#include "tavel/ollama_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fake_model_server.h"
#include "http_client.h"
#include "loopback_pinning.h"
#include "printers.h"
#include "test_network.h"

namespace tavel {
namespace {

using test_support::BodyFraming;
using test_support::endless;
using test_support::FakeModelServer;
using test_support::framed;
using test_support::redirect_reply;
using test_support::reply;
using test_support::stall_body_after;
using test_support::stall_head;

std::string base_url_of(std::string_view url) {
  auto client = new_ollama_client(url, 0);
  if (!client) return "error: " + core_error_text(client.error());
  return client.value().base_url;
}

TEST(NewOllamaClient, UsesLiteralAddressesAsWrittenWithoutTrailingSlashes) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"http://127.0.0.1:11434/", "http://127.0.0.1:11434"},
      {"http://127.0.0.1:11434///", "http://127.0.0.1:11434"},
      {"http://127.0.0.1:11434/prefix/", "http://127.0.0.1:11434/prefix"},
      {"https://[::1]:8443/", "https://[::1]:8443"},
      {"http://127.0.0.5", "http://127.0.0.5"},
      {"http://127.0.0.1:11434/base?key=1", "http://127.0.0.1:11434/base?key=1"},
  };
  for (const auto& [url, base_url] : cases) EXPECT_EQ(base_url_of(url), base_url) << url;
}

TEST(NewOllamaClient, ReturnsTheLoopbackCheckErrorUnchanged) {
  for (std::string_view url : {"http://10.0.0.1:11434", "http://user@localhost:11434", ""}) {
    const auto client = new_ollama_client(url, 0);
    ASSERT_FALSE(client.ok()) << url;
    EXPECT_EQ(client.error(), CoreError::non_loopback_url(std::string(url)));
  }
}

// This machine resolves localhost to 127.0.0.1 (the first IPv4 address of its list).
TEST(NewOllamaClient, PinsLocalhostToAnAddressWithThePortWrittenOut) {
  FakeModelServer server;
  const std::string port = std::to_string(server.port());
  EXPECT_EQ(base_url_of("http://localhost:" + port), "http://127.0.0.1:" + port);
  EXPECT_EQ(base_url_of("http://[localhost]:" + port + "/x/"), "http://127.0.0.1:" + port + "/x");
  EXPECT_EQ(base_url_of("http://localhost:+" + port + "?q#f"), "http://127.0.0.1:" + port + "?q#f");
  EXPECT_EQ(base_url_of("http://localhost"), "http://127.0.0.1:80");
  EXPECT_EQ(base_url_of("https://localhost/"), "https://127.0.0.1:443");
  EXPECT_TRUE(server.requests().empty()) << "a probe sends nothing";
}

TEST(PortOrDefault, ReadsTheTextAfterTheLastColon) {
  struct Case {
    std::string_view scheme;
    std::string_view authority;
    std::uint16_t port;
  };
  const Case cases[] = {
      {"http", "localhost:11434", 11434}, {"http", "localhost:+8080", 8080},
      {"http", "localhost", 80},          {"https", "localhost", 443},
      {"http", "localhost:", 80},         {"http", "localhost:abc", 80},
      {"https", "localhost:+", 443},      {"http", "localhost:-", 80},
      {"http", "localhost:-1", 80},       {"http", "localhost:65536", 80},
      {"http", "localhost:++1", 80},      {"http", "[localhost]:9", 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(port_or_default(c.scheme, c.authority), c.port) << c.authority;
  }
}

TEST(NewOllamaClient, ReadTimeOutIsAtLeastOneSecond) {
  const std::pair<std::uint64_t, std::chrono::milliseconds> cases[] = {
      {0, std::chrono::milliseconds(1000)},
      {999, std::chrono::milliseconds(1000)},
      {1001, std::chrono::milliseconds(1001)},
      {30000, std::chrono::seconds(30)},
      {UINT64_MAX, kLongestWait},
  };
  for (const auto& [timeout_ms, read_timeout] : cases) {
    const auto client = new_ollama_client("http://127.0.0.1:11434", timeout_ms);
    ASSERT_TRUE(client.ok());
    EXPECT_EQ(client.value().http_client->read_timeout(), read_timeout) << timeout_ms;
  }
}

// A resolver's answer built by hand. The list is linked when it is read, so copies stay valid.
class AddressList {
 public:
  AddressList& add(int family, const char* text) {
    sockaddr_storage& storage = storages_.emplace_back();
    storage.ss_family = static_cast<sa_family_t>(family);
    if (family == AF_INET) {
      inet_pton(AF_INET, text, &reinterpret_cast<sockaddr_in*>(&storage)->sin_addr);
    } else {
      inet_pton(AF_INET6, text, &reinterpret_cast<sockaddr_in6*>(&storage)->sin6_addr);
    }
    return *this;
  }

  const addrinfo* head() {
    entries_.assign(storages_.size(), addrinfo{});
    for (std::size_t i = 0; i < storages_.size(); ++i) {
      const bool ipv4 = storages_[i].ss_family == AF_INET;
      entries_[i].ai_family = storages_[i].ss_family;
      entries_[i].ai_socktype = SOCK_STREAM;
      entries_[i].ai_addr = reinterpret_cast<sockaddr*>(&storages_[i]);
      entries_[i].ai_addrlen = ipv4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
      entries_[i].ai_next = i + 1 < storages_.size() ? &entries_[i + 1] : nullptr;
    }
    return entries_.empty() ? nullptr : entries_.data();
  }

 private:
  std::vector<sockaddr_storage> storages_;
  std::vector<addrinfo> entries_;
};

TEST(LoopbackAddresses, AcceptsOnlyListsOfLoopbackAddresses) {
  const std::string url = "http://localhost:11434";
  const CoreError off_loopback = CoreError::non_loopback_url(
      url + " — localhost ne se résout pas uniquement vers la boucle locale");
  struct Case {
    const char* name;
    AddressList list;
    std::optional<CoreError> error;
  };
  Case cases[] = {
      {"IPv4 loopback", AddressList().add(AF_INET, "127.0.0.1"), std::nullopt},
      {"all of 127/8", AddressList().add(AF_INET, "127.255.0.9").add(AF_INET6, "::1"),
       std::nullopt},
      {"one address outside", AddressList().add(AF_INET, "127.0.0.1").add(AF_INET, "10.0.0.1"),
       off_loopback},
      {"IPv4-mapped loopback", AddressList().add(AF_INET6, "::ffff:127.0.0.1"), off_loopback},
      {"other IPv6", AddressList().add(AF_INET6, "::1").add(AF_INET6, "::2"), off_loopback},
      {"no address", AddressList(), CoreError::non_loopback_url(url)},
  };
  for (Case& c : cases) {
    const auto addresses = loopback_addresses(c.list.head(), url, "localhost");
    if (c.error) {
      ASSERT_FALSE(addresses.ok()) << c.name;
      EXPECT_EQ(addresses.error(), *c.error) << c.name;
    } else {
      EXPECT_TRUE(addresses.ok()) << c.name;
    }
  }
}

// A socket listening on 127.0.0.1 that never accepts: a probe's connection still succeeds.
class Listener {
 public:
  Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

std::vector<ResolvedAddress> resolved(std::initializer_list<const char*> texts, int port) {
  std::vector<ResolvedAddress> addresses;
  for (const char* text : texts) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    EXPECT_EQ(::getaddrinfo(text, std::to_string(port).c_str(), &hints, &list), 0) << text;
    ResolvedAddress address;
    std::memcpy(&address.storage, list->ai_addr, list->ai_addrlen);
    address.length = list->ai_addrlen;
    ::freeaddrinfo(list);
    addresses.push_back(address);
  }
  return addresses;
}

TEST(ChooseAddress, ProbesInOrderThenFallsBackToTheFirstIpv4) {
  const Listener listener;
  const auto probe = [](const std::vector<ResolvedAddress>& addresses) {
    return choose_address(addresses, kProbeTimeout).text();
  };
  EXPECT_EQ(probe(resolved({"::1", "127.0.0.1"}, listener.port())), "127.0.0.1");
  const int nobody = test_support::unused_loopback_port();
  EXPECT_EQ(probe(resolved({"::1", "127.0.0.2", "127.0.0.1"}, nobody)), "127.0.0.2");
  EXPECT_EQ(probe(resolved({"::1"}, nobody)), "::1");
}

// Runs `body` in a child process that sees its own /etc/hosts (and /etc/nsswitch.conf when one
// is given) through private user and mount namespaces. Nothing when the system refuses them.
std::optional<std::string> with_resolver_files(const std::string& hosts,
                                               const std::string& nsswitch,
                                               const std::function<std::string()>& body) {
  const auto write_file = [](const std::string& text) {
    char path[] = "/tmp/tavel-resolver-XXXXXX";
    const int fd = ::mkstemp(path);
    ::fchmod(fd, 0644);
    ::write(fd, text.data(), text.size());
    ::close(fd);
    return std::string(path);
  };
  const std::string hosts_path = write_file(hosts);
  const std::string nsswitch_path = nsswitch.empty() ? "" : write_file(nsswitch);
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  int channel[2];
  EXPECT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    const auto finish = [&](const std::string& message) {
      ::write(channel[1], message.data(), message.size());
      ::_exit(0);
    };
    const auto write_proc = [](const char* path, const std::string& text) {
      std::ofstream file(path);
      file << text;
      return static_cast<bool>(file.flush());
    };
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
        !write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_proc("/proc/self/setgroups", "deny") ||
        !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1") ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(hosts_path.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0 ||
        (!nsswitch_path.empty() &&
         ::mount(nsswitch_path.c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0)) {
      finish("\x01");
    }
    finish(body());
  }
  ::close(channel[1]);
  std::string output;
  char buffer[512];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  ::unlink(hosts_path.c_str());
  if (!nsswitch_path.empty()) ::unlink(nsswitch_path.c_str());
  if (output == "\x01") return std::nullopt;
  return output;
}

TEST(NewOllamaClient, LocalhostMustResolveToLoopbackOnly) {
  const Listener listener;
  const std::string port = std::to_string(listener.port());
  const std::string url = "http://localhost:" + port;
  const std::string refused = "error: URL de détecteur refusée : seul le loopback est autorisé (" +
                              url +
                              " — localhost ne se résout pas uniquement vers la boucle locale)";
  struct Case {
    const char* name;
    std::string hosts;
    std::string nsswitch;
    std::string expected;
  };
  const Case cases[] = {
      {"off loopback", "10.1.2.3 localhost\n", "", refused},
      {"one address off loopback", "127.0.0.1 localhost\n10.1.2.3 localhost\n", "", refused},
      {"IPv4-mapped", "::ffff:127.0.0.1 localhost\n", "", refused},
      {"first address that accepts", "::1 localhost\n127.0.0.1 localhost\n", "",
       "http://127.0.0.1:" + port},
      {"IPv6 alone, in brackets", "::1 localhost\n", "", "http://[::1]:" + port},
      {"no resolution", "127.0.0.1 other\n", "hosts: files\n",
       "error: détecteur ollama indisponible : résolution de localhost impossible : Name or "
       "service not known"},
  };
  for (const Case& c : cases) {
    const auto result = with_resolver_files(c.hosts, c.nsswitch, [&] { return base_url_of(url); });
    if (!result) GTEST_SKIP() << "user and mount namespaces are not available";
    EXPECT_EQ(*result, c.expected) << c.name;
  }
  const std::string nobody = std::to_string(test_support::unused_loopback_port());
  const auto first_ipv4 = with_resolver_files("::1 localhost\n127.0.0.2 localhost\n", "", [&] {
    return base_url_of("http://localhost:" + nobody);
  });
  EXPECT_EQ(first_ipv4, "http://127.0.0.2:" + nobody);
}

TEST(ListModels, ReadsTheModelsInTheServersOrder) {
  FakeModelServer server;
  server.script("/api/tags", {reply(200, R"({"models":[)"
                                         R"({"name":"qwen2.5:14b","size":9000000000,"digest":"d"},)"
                                         R"({"details":{"x":[1,{"y":null}]},"name":"llama3"},)"
                                         R"({"name":"qwen2.5:14b","size":1}],"other":true})")});
  const auto client = new_ollama_client(server.url() + "/", 0);
  ASSERT_TRUE(client.ok());
  const auto models = list_models(client.value());
  ASSERT_TRUE(models.ok()) << core_error_text(models.error());
  EXPECT_EQ(models.value(), (std::vector<ModelInfo>{
                                {"qwen2.5:14b", 9000000000}, {"llama3", 0}, {"qwen2.5:14b", 1}}));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/tags");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[0].header("Content-Type"), "");
}

TEST(ListModels, KeepsThePathPrefixAndTheQueryOfTheUrl) {
  FakeModelServer server;
  server.script("/prefix/api/tags", {reply(200, R"({"models":[{"name":"a"}]})")});
  server.script("/base", {reply(200, "{}")});
  const auto prefixed = new_ollama_client(server.url() + "/prefix/", 0);
  ASSERT_TRUE(prefixed.ok());
  EXPECT_EQ(list_models(prefixed.value()).value(), (std::vector<ModelInfo>{{"a", 0}}));
  const auto with_query = new_ollama_client(server.url() + "/base?key=1", 0);
  ASSERT_TRUE(with_query.ok());
  EXPECT_TRUE(list_models(with_query.value()).value().empty());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/prefix/api/tags");
  EXPECT_EQ(requests[1].target, "/base?key=1/api/tags");
}

TEST(ListModels, UnreadableRepliesGiveTheReadersMessage) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"models":[{"size":1}]})", "missing field `name` at line 1 column 21"},
      {R"({"models":[],"models":[]})", "duplicate field `models` at line 1 column 21"},
      {R"({"models":[{"name":"a","name":"b"}]})", "duplicate field `name` at line 1 column 29"},
      {R"({"models":5})", "invalid type: integer, expected a sequence at line 1 column 11"},
      {R"({"models":null})", "invalid type: null, expected a sequence at line 1 column 14"},
      {R"({"models":[5]})", "invalid type: integer, expected struct ModelInfo at line 1 column 12"},
      {"[]", "invalid type: sequence, expected struct TagsResponse at line 1 column 1"},
      {R"({"models":[{"name":"a","size":-1}]})",
       "invalid value: negative integer, expected u64 at line 1 column 32"},
      {R"({"models":[{"name":"a","size":"1"}]})",
       "invalid type: string, expected u64 at line 1 column 33"},
      {R"({"models":[{"name":"a","size":1.5}]})",
       "invalid type: floating point, expected u64 at line 1 column 33"},
      {R"({"models":[{"name":"a","size":18446744073709551616}]})",
       "invalid value: integer out of range, expected u64 at line 1 column 50"},
      {"{\n  \"models\": [\n    {\"name\": 1}]}",
       "invalid type: integer, expected a string at line 3 column 14"},
      {R"({"models":[]} x)", "trailing characters at line 1 column 15"},
  };
  FakeModelServer server;
  const auto client = new_ollama_client(server.url(), 0);
  ASSERT_TRUE(client.ok());
  for (const auto& [body, message] : cases) {
    server.script("/api/tags", {reply(200, std::string(body))});
    const auto models = list_models(client.value());
    ASSERT_FALSE(models.ok()) << body;
    EXPECT_EQ(models.error(), CoreError::detector_failed(
                                  "ollama", "réponse /api/tags illisible : Failed to read JSON: " +
                                                std::string(message)))
        << body;
  }
}

// A list of exactly kMaxReplyBytes is read; past it, however the body ends, or without end, the
// reply is unreadable.
TEST(ListModels, RepliesAreReadUpToTheirBound) {
  std::string at_bound = R"({"models":[{"name":"a","size":1}]})";
  at_bound.resize(kMaxReplyBytes, ' ');
  const std::string past = at_bound + " ";
  FakeModelServer server;
  const auto client = new_ollama_client(server.url(), 0);
  ASSERT_TRUE(client.ok());
  server.script("/api/tags", {reply(200, at_bound)});
  const auto models = list_models(client.value());
  ASSERT_TRUE(models.ok()) << core_error_text(models.error());
  EXPECT_EQ(models.value(), (std::vector<ModelInfo>{{"a", 1}}));

  const CoreError too_long = CoreError::detector_failed(
      "ollama",
      "réponse /api/tags illisible : corps trop long : lecture arrêtée après 1048576 "
      "octets");
  for (const auto& answer :
       {reply(200, past), framed(reply(200, past), BodyFraming::kChunked),
        framed(reply(200, past), BodyFraming::kClose), endless(reply(200, R"({"models":[)"))}) {
    server.script("/api/tags", {answer});
    const auto refused = list_models(client.value());
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), too_long);
  }
}

TEST(ListModels, FailedExchangesAreUnavailableAndCutBodiesUnreadable) {
  FakeModelServer server;
  const auto client = new_ollama_client(server.url(), 0);
  ASSERT_TRUE(client.ok());
  const std::string tags = server.url() + "/api/tags";
  struct Case {
    test_support::ScriptedReply answer;
    CoreError error;
  };
  const Case cases[] = {
      {reply(404, "404 page not found"),
       CoreError::detector_unavailable("ollama", tags + ": status code 404")},
      {reply(500, "{}"), CoreError::detector_unavailable("ollama", tags + ": status code 500")},
      {stall_head(reply(200, "{}")),
       CoreError::detector_unavailable("ollama", tags + ": timed out reading response")},
      {stall_body_after(reply(200, R"({"models":[]})"), 3),
       CoreError::detector_failed("ollama",
                                  "réponse /api/tags illisible : timed out reading response")},
      {redirect_reply(302, "http://user@127.0.0.1:1/api/tags"),
       CoreError::detector_failed("ollama",
                                  "réponse /api/tags illisible : Failed to read JSON: EOF while "
                                  "parsing a value at line 1 column 0")},
  };
  for (const Case& c : cases) {
    server.script("/api/tags", {c.answer});
    const auto models = list_models(client.value());
    ASSERT_FALSE(models.ok());
    EXPECT_EQ(models.error(), c.error);
  }
  EXPECT_EQ(core_error_text(cases[0].error),
            "détecteur ollama indisponible : " + tags + ": status code 404");

  const std::string nobody =
      "http://127.0.0.1:" + std::to_string(test_support::unused_loopback_port());
  const auto refused = list_models(new_ollama_client(nobody, 0).value());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            CoreError::detector_unavailable("ollama", nobody + "/api/tags: connexion impossible"));
}

}  // namespace
}  // namespace tavel
