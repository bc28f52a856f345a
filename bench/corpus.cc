// Each line comes from one of a fixed set of line shapes, picked by a seeded splitmix64
// generator; the shapes' values (hosts, users, digits) come from the same generator. The
// generator is written out rather than taken from <random> because the standard distributions
// may differ between library versions, and benchmark inputs must not.
#include "corpus.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace tavel::bench {
namespace {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A value in [0, bound).
  std::uint64_t below(std::uint64_t bound) { return next() % bound; }

  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

constexpr std::array<std::string_view, 8> kUsers = {
    "alice", "bob", "jdupont", "marie.curie", "svc_backup", "deploy", "root", "ubuntu"};
constexpr std::array<std::string_view, 6> kWindowsUsers = {
    "Jean Dupont", "Administrator", "m.martin", "All Users", "Camille", "Public"};
constexpr std::array<std::string_view, 8> kHosts = {
    "db-01",  "web-03.prod.example.com", "cache.internal", "ldap.corp",
    "api.acme.fr", "build-agent-7", "nas.lan", "localhost"};
constexpr std::array<std::string_view, 6> kSchemes = {"postgres", "mysql", "https", "redis",
                                                      "amqp",     "mongodb+srv"};
constexpr std::array<std::string_view, 6> kServices = {"nginx", "sshd", "kubelet", "postgres",
                                                       "haproxy", "billing-api"};
constexpr std::array<std::string_view, 8> kProse = {
    "Le d\u00e9ploiement de la version 2.3.1 a \u00e9chou\u00e9 \u00e0 cause d'un d\u00e9lai "
    "d'attente d\u00e9pass\u00e9 sur la base de donn\u00e9es.",
    "Apr\u00e8s le red\u00e9marrage, le service r\u00e9pond de nouveau mais les m\u00e9triques "
    "restent \u00e9lev\u00e9es pendant une dizaine de minutes.",
    "Merci de v\u00e9rifier la configuration avant la mise en production de vendredi.",
    "The nightly job retried three times before giving up; see the attached trace.",
    "Memory usage grew steadily until the container was killed by the OOM handler.",
    "We rolled back to the previous image and opened a ticket with the storage team.",
    "Voir main.cc, setup.py et notes.md pour le correctif ; le module com.acme.billing.service "
    "est concern\u00e9.",
    "Ticket r\u00e9solu : la r\u00e8gle de pare-feu bloquait le port 5432 depuis le sous-r\u00e9seau "
    "de pr\u00e9production.",
};

constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::string_view kTokenChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

class LineWriter {
 public:
  LineWriter(SplitMix64& rng, std::string& out) : rng_(rng), out_(out) {}

  void text(std::string_view s) { out_ += s; }
  void number(std::uint64_t below) { out_ += std::to_string(rng_.below(below)); }
  void padded(std::uint64_t below, int width) {
    std::string digits = std::to_string(rng_.below(below));
    out_.append(static_cast<std::size_t>(width) - std::min<std::size_t>(digits.size(), width), '0');
    out_ += digits;
  }
  void chars(std::string_view alphabet, int count) {
    for (int i = 0; i < count; ++i) out_ += alphabet[rng_.below(alphabet.size())];
  }
  template <std::size_t N>
  void one_of(const std::array<std::string_view, N>& items) {
    out_ += rng_.pick(items);
  }

  void timestamp() {
    text("2024-");
    padded(12, 2);
    text("-");
    padded(28, 2);
    text("T");
    padded(24, 2);
    text(":");
    padded(60, 2);
    text(":");
    padded(60, 2);
    text(".");
    padded(1000, 3);
    text("Z ");
  }
  void ipv4() {
    const std::array<std::string_view, 4> prefixes = {"10.", "192.168.", "172.16.", "203.0.113."};
    const std::string_view prefix = rng_.pick(prefixes);
    text(prefix);
    const auto given = std::count(prefix.begin(), prefix.end(), '.');
    for (auto octet = given + 1; octet < 4; ++octet) {
      number(256);
      text(".");
    }
    number(255);
  }
  void ipv6() {
    text("2001:db8:");
    chars(kHex, 4);
    text("::");
    chars(kHex, 3);
    text(":");
    chars(kHex, 4);
  }
  void uuid() {
    for (const int length : {8, 4, 4, 4, 12}) {
      if (length != 8) text("-");
      chars(kHex, length);
    }
  }
  void mac() {
    for (int i = 0; i < 6; ++i) {
      if (i > 0) text(":");
      chars(kHex, 2);
    }
  }
  void french_phone() {
    text("0");
    text(std::to_string(1 + rng_.below(9)));
    for (int i = 0; i < 4; ++i) {
      text(" ");
      padded(100, 2);
    }
  }

 private:
  SplitMix64& rng_;
  std::string& out_;
};

void write_line(SplitMix64& rng, std::string& out) {
  LineWriter w(rng, out);
  switch (rng.below(14)) {
    case 0:  // access log
      w.timestamp();
      w.one_of(kServices);
      w.text("[");
      w.number(65536);
      w.text("]: ");
      w.ipv4();
      w.text(" - - \"GET /api/v1/users/");
      w.number(100000);
      w.text(" HTTP/1.1\" 200 ");
      w.number(20000);
      w.text(" \"-\" \"Mozilla/5.0 (X11; Linux x86_64)\"");
      break;
    case 1:  // IPv6 peer
      w.timestamp();
      w.text("sshd[");
      w.number(65536);
      w.text("]: Accepted publickey for ");
      w.one_of(kUsers);
      w.text(" from ");
      w.ipv6();
      w.text(" port ");
      w.number(65536);
      w.text(" ssh2");
      break;
    case 2:  // connection string with credentials
      w.text("DATABASE_URL=");
      w.one_of(kSchemes);
      w.text("://");
      w.one_of(kUsers);
      w.text(":");
      w.chars(kTokenChars, 14);
      w.text("@");
      w.one_of(kHosts);
      w.text(":");
      w.number(65536);
      w.text("/app?sslmode=require");
      break;
    case 3:  // mail header
      w.text("From: ");
      w.one_of(kUsers);
      w.text("@");
      w.one_of(kHosts);
      w.text(" ; Cc: support@example.fr, ops-team@acme.io");
      break;
    case 4:  // request id
      w.timestamp();
      w.text("INFO  [billing-api] request_id=");
      w.uuid();
      w.text(" status=200 duration_ms=");
      w.number(5000);
      break;
    case 5:  // network interface
      w.text("eth");
      w.number(4);
      w.text(": link up, hwaddr ");
      w.mac();
      w.text(", inet ");
      w.ipv4();
      w.text(" netmask 255.255.255.0");
      break;
    case 6:  // on-call phones
      w.text("Astreinte : ");
      w.french_phone();
      w.text(" ou +33 6 ");
      w.padded(100, 2);
      w.text(" ");
      w.padded(100, 2);
      w.text(" ");
      w.padded(100, 2);
      w.text(" ");
      w.padded(100, 2);
      break;
    case 7:  // Unix home path
      w.text("open(\"/home/");
      w.one_of(kUsers);
      w.text("/projects/app/config.yaml\") failed: No such file or directory");
      break;
    case 8:  // Windows profile path
      w.text("Chargement de C:\\Users\\");
      w.one_of(kWindowsUsers);
      w.text("\\AppData\\Local\\Temp\\setup-");
      w.number(1000);
      w.text(".log");
      break;
    case 9:  // tokens
      w.text("Authorization: Bearer eyJ");
      w.chars(kTokenChars, 36);
      w.text(".");
      w.chars(kTokenChars, 48);
      w.text("\napi_key = \"sk_live_");
      w.chars(kTokenChars, 32);
      w.text("\"");
      break;
    case 10:  // firewall networks
      w.text("allow ");
      w.ipv4();
      w.text("/");
      w.number(33);
      w.text("; allow 2001:db8:");
      w.chars(kHex, 4);
      w.text("::/48; deny all;");
      break;
    case 11:  // stack trace
      w.text("\tat com.acme.billing.service.InvoiceService.run(InvoiceService.java:");
      w.number(900);
      w.text(")");
      break;
    default:  // prose
      w.one_of(kProse);
      break;
  }
  out += '\n';
}

}  // namespace

std::string make_technical_corpus(std::size_t target_bytes) {
  SplitMix64 rng(0x7E55A7E1ULL);
  std::string out;
  out.reserve(target_bytes + 512);
  while (out.size() < target_bytes) write_line(rng, out);
  return out;
}

}  // namespace tavel::bench
