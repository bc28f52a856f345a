// Each line is one of a fixed set of line templates, picked by a seeded splitmix64 generator; the
// template's placeholders ({ipv4}, {user}, ...) are filled from the same generator. The generator
// is written out rather than taken from <random> because the standard distributions may differ
// between library versions, and benchmark inputs must not.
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

  template <std::size_t N>
  std::string_view pick(const std::array<std::string_view, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint64_t state_;
};

// Shapes of log, configuration and mail lines, and prose, with their placeholders.
constexpr std::array<std::string_view, 16> kTemplates = {
    "{ts} {service}[{pid}]: {ipv4} - - \"GET /api/v1/users/{int} HTTP/1.1\" 200 {int} \"-\" "
    "\"Mozilla/5.0 (X11; Linux x86_64)\"",
    "{ts} sshd[{pid}]: Accepted publickey for {user} from {ipv6} port {port} ssh2",
    "DATABASE_URL={scheme}://{user}:{token14}@{host}:{port}/app?sslmode=require",
    "From: {user}@{host} ; Cc: support@example.fr, ops-team@acme.io",
    "{ts} INFO  [billing-api] request_id={uuid} status=200 duration_ms={int}",
    "eth{digit}: link up, hwaddr {mac}, inet {ipv4} netmask 255.255.255.0",
    "Astreinte : {phone_fr} ou +33 6 {d2} {d2} {d2} {d2}",
    "open(\"/home/{user}/projects/app/config.yaml\") failed: No such file or directory",
    "Chargement de C:\\Users\\{winuser}\\AppData\\Local\\Temp\\setup-{int}.log",
    "Authorization: Bearer eyJ{token36}.{token48}\napi_key = \"sk_live_{token32}\"",
    "allow {ipv4}/{prefix}; allow 2001:db8:{hex4}::/48; deny all;",
    "\tat com.acme.billing.service.InvoiceService.run(InvoiceService.java:{int})",
    "{prose}",
    "{prose}",
    "{prose}",
    "{ts} WARN  [{service}] {prose}",
};

constexpr std::array<std::string_view, 8> kUsers = {
    "alice", "bob", "jdupont", "marie.curie", "svc_backup", "deploy", "root", "ubuntu"};
constexpr std::array<std::string_view, 6> kWindowsUsers = {
    "Jean Dupont", "Administrator", "m.martin", "All Users", "Camille", "Public"};
constexpr std::array<std::string_view, 8> kHosts = {
    "db-01",       "web-03.prod.example.com", "cache.internal", "ldap.corp",
    "api.acme.fr", "build-agent-7",           "nas.lan",        "localhost"};
constexpr std::array<std::string_view, 6> kSchemes = {"postgres", "mysql", "https",
                                                      "redis",    "amqp",  "mongodb+srv"};
constexpr std::array<std::string_view, 6> kServices = {"nginx",    "sshd",    "kubelet",
                                                       "postgres", "haproxy", "billing-api"};
constexpr std::array<std::string_view, 3> kIpv4Prefixes = {"10", "192.168", "203.0.113"};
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
    "Ticket r\u00e9solu : la r\u00e8gle de pare-feu bloquait le port 5432 depuis le "
    "sous-r\u00e9seau de pr\u00e9production.",
};

constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::string_view kTokenChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

class LineWriter {
 public:
  LineWriter(SplitMix64& rng, std::string& out) : rng_(rng), out_(out) {}

  // Copies the template, replacing each "{name}" by a generated value.
  void write(std::string_view line) {
    while (!line.empty()) {
      const std::size_t open = line.find('{');
      out_ += line.substr(0, open);
      if (open == std::string_view::npos) break;
      const std::size_t close = line.find('}', open);
      fill(line.substr(open + 1, close - open - 1));
      line.remove_prefix(close + 1);
    }
  }

 private:
  void fill(std::string_view name) {
    if (name == "ts") return timestamp();
    if (name == "ipv4") return ipv4();
    if (name == "ipv6") return write("2001:db8:{hex4}::{hex3}:{hex4}");
    if (name == "uuid") return write("{hex8}-{hex4}-{hex4}-{hex4}-{hex12}");
    if (name == "mac") return write("{hex2}:{hex2}:{hex2}:{hex2}:{hex2}:{hex2}");
    if (name == "phone_fr") return write("0{nonzero} {d2} {d2} {d2} {d2}");
    if (name.starts_with("hex")) return chars(kHex, name.substr(3));
    if (name.starts_with("token")) return chars(kTokenChars, name.substr(5));
    if (name == "user") return text(rng_.pick(kUsers));
    if (name == "winuser") return text(rng_.pick(kWindowsUsers));
    if (name == "host") return text(rng_.pick(kHosts));
    if (name == "scheme") return text(rng_.pick(kSchemes));
    if (name == "service") return text(rng_.pick(kServices));
    if (name == "prose") return text(rng_.pick(kProse));
    if (name == "pid" || name == "port") return number(65536);
    if (name == "int") return number(100000);
    if (name == "prefix") return number(33);
    if (name == "digit") return number(10);
    if (name == "nonzero") return padded(9, 1, 1);
    if (name == "d2") return padded(100, 2);
  }

  void text(std::string_view s) { out_ += s; }
  void number(std::uint64_t bound) { out_ += std::to_string(rng_.below(bound)); }
  // A number in [first, first + count), zero-padded to `width` digits.
  void padded(std::uint64_t count, std::size_t width, std::uint64_t first = 0) {
    const std::string digits = std::to_string(first + rng_.below(count));
    out_.append(width > digits.size() ? width - digits.size() : 0, '0');
    out_ += digits;
  }
  // `count` is the placeholder's decimal suffix, as in {hex4} or {token32}.
  void chars(std::string_view alphabet, std::string_view count) {
    for (int i = std::stoi(std::string(count)); i > 0; --i) {
      out_ += alphabet[rng_.below(alphabet.size())];
    }
  }

  void timestamp() {
    out_ += "2024-";
    padded(12, 2, 1);
    out_ += '-';
    padded(28, 2, 1);
    out_ += 'T';
    padded(24, 2);
    out_ += ':';
    padded(60, 2);
    out_ += ':';
    padded(60, 2);
    out_ += '.';
    padded(1000, 3);
    out_ += 'Z';
  }
  void ipv4() {
    const std::string_view prefix = rng_.pick(kIpv4Prefixes);
    out_ += prefix;
    for (auto octets = std::count(prefix.begin(), prefix.end(), '.') + 1; octets < 4; ++octets) {
      out_ += '.';
      number(256);
    }
  }

  SplitMix64& rng_;
  std::string& out_;
};

}  // namespace

std::string make_technical_corpus(std::size_t target_bytes) {
  SplitMix64 rng(0x7E55A7E1ULL);
  std::string out;
  out.reserve(target_bytes + 512);
  LineWriter writer(rng, out);
  while (out.size() < target_bytes) {
    writer.write(rng.pick(kTemplates));
    out += '\n';
  }
  return out;
}

std::string repeated_corpus(std::size_t times) {
  constexpr std::size_t kLargeLogBytes = 4'460'000;
  const std::string once = make_technical_corpus(kLargeLogBytes);
  std::string text;
  text.reserve(once.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += once;
  return text;
}

std::string make_dense_corpus(DenseInput input, std::size_t bytes) {
  constexpr std::string_view kUpperAlphanumeric = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  constexpr std::string_view kAlphanumeric =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  SplitMix64 rng(0xDE45E000ULL + static_cast<std::uint64_t>(input));
  const auto append_chars = [&rng](std::string& out, std::string_view alphabet, int count) {
    for (; count > 0; --count) out += alphabet[rng.below(alphabet.size())];
  };
  std::string out;
  out.reserve(bytes + 32);
  while (out.size() < bytes) {
    switch (input) {
      case DenseInput::kDashes:
        out.append(bytes, '-');
        break;
      case DenseInput::kAwsKeyIds:
        out += "AKIA";
        append_chars(out, kUpperAlphanumeric, 16);
        out += ' ';
        break;
      case DenseInput::kPasswords:
        out += "password=";
        append_chars(out, kAlphanumeric, 12);
        out += '\n';
        break;
    }
  }
  out.resize(bytes);
  return out;
}

}  // namespace tavel::bench
