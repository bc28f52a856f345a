#include "detectors/patterns/patterns.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "detectors/patterns/net.h"

namespace tavel {
namespace {

// One candidate as a test reads it: label, kind label, start offset, covered text, confidence.
struct Row {
  std::string label;
  std::string kind;
  std::uint64_t start = 0;
  std::string value;
  float confidence = 0.0f;

  friend bool operator==(const Row&, const Row&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Row& row) {
    return os << "{" << row.label << ", " << row.kind << ", " << row.start << ", \"" << row.value
              << "\", " << row.confidence << "}";
  }
};
using Rows = std::vector<Row>;

Rows rows_of(std::string_view text, const std::vector<Candidate>& candidates) {
  Rows rows;
  for (const Candidate& c : candidates) {
    EXPECT_LE(c.start, c.end);
    EXPECT_LE(c.end, text.size());
    rows.push_back({std::string(c.detector), entity_kind_label(c.kind), c.start,
                    std::string(text.substr(c.start, c.end - c.start)), c.confidence});
  }
  return rows;
}

Rows detect(std::string_view text) { return rows_of(text, detect_patterns(text).candidates); }

struct Case {
  const char* name;
  std::string_view text;
  Rows expected;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(detect(c.text), c.expected) << c.name;
}

TEST(PatternDetector, NameAndEmptyResult) {
  EXPECT_EQ(patterns_name(), "regex");
  for (const std::string_view text : {"", "Le service a redémarré sans erreur à minuit."}) {
    const DetectorOutput output = detect_patterns(text);
    EXPECT_TRUE(output.candidates.empty()) << text;
    EXPECT_TRUE(output.alerts.empty());
    EXPECT_EQ(output.status, RunStatus::kComplete);
  }
}

TEST(PatternDetector, Ipv4AndCidr4) {
  expect_cases({
      {"octet above 255", "10.0.0.256", {}},
      {"leading zero, not retried inside", "010.0.0.1", {}},
      {"followed by a dot and a digit", "10.0.0.1.5", {}},
      {"preceded by a digit run", "1.2.3.4.5.6.7.8", {}},
      {"final dot of a sentence", "host 10.0.0.1.", {{"regex:ipv4", "IPV4", 5, "10.0.0.1", 1.0f}}},
      {"prefix above 32 keeps the address",
       "192.168.1.0/33",
       {{"regex:ipv4", "IPV4", 0, "192.168.1.0", 1.0f}}},
      {"network and its address",
       "192.168.1.0/24",
       {{"regex:cidr4", "CIDR", 0, "192.168.1.0/24", 1.0f},
        {"regex:ipv4", "IPV4", 0, "192.168.1.0", 1.0f}}},
      {"network touching a number", "1.192.168.1.0/24", {}},
      {"shortest and longest networks",
       "1.2.3.4/8 255.255.255.255/32",
       {{"regex:cidr4", "CIDR", 0, "1.2.3.4/8", 1.0f},
        {"regex:cidr4", "CIDR", 10, "255.255.255.255/32", 1.0f},
        {"regex:ipv4", "IPV4", 0, "1.2.3.4", 1.0f},
        {"regex:ipv4", "IPV4", 10, "255.255.255.255", 1.0f}}},
      {"letter before", "x10.0.0.1", {}},
      {"accented letter before", "\u00e910.0.0.1", {}},
      {"arabic-indic digits are dropped after matching",
       "\u0661\u0660.\u0660.\u0660.\u0661 \u0661\u0660.\u0660.\u0660.\u0660/\u0668",
       {}},
  });
}

TEST(PatternDetector, Ipv6AndCidr6) {
  expect_cases({
      {"address", "via 2001:db8::1 ok", {{"regex:ipv6", "IPV6", 4, "2001:db8::1", 1.0f}}},
      {"network and its address",
       "net 2001:db8::/32",
       {{"regex:cidr6", "CIDR", 4, "2001:db8::/32", 1.0f},
        {"regex:ipv6", "IPV6", 4, "2001:db8::", 1.0f}}},
      {"prefix above 128", "fe80::1/129", {{"regex:ipv6", "IPV6", 0, "fe80::1", 1.0f}}},
      {"shortest and longest networks",
       "::/0 1111:2222:3333:4444:5555:6666:7777:8888/128",
       {{"regex:cidr6", "CIDR", 0, "::/0", 1.0f},
        {"regex:cidr6", "CIDR", 5, "1111:2222:3333:4444:5555:6666:7777:8888/128", 1.0f},
        {"regex:ipv6", "IPV6", 0, "::", 1.0f},
        {"regex:ipv6", "IPV6", 5, "1111:2222:3333:4444:5555:6666:7777:8888", 1.0f}}},
      {"clock time is no address", "12:34:56", {}},
      {"scope operator", "std::vector", {}},
      {"letter before", "gfe80::1", {}},
  });
}

TEST(PatternDetector, UrlAuthority) {
  expect_cases({
      {"user, password and host",
       "postgres://alice:s3cret@db.example.com:5432/app",
       {{"regex:url_userinfo", "USERNAME", 11, "alice", 0.95f},
        {"regex:url_userinfo", "PASSWORD", 17, "s3cret", 1.0f},
        {"regex:url_host", "DOMAIN", 24, "db.example.com", 1.0f},
        {"regex:domain", "DOMAIN", 24, "db.example.com", 0.9f}}},
      {"password with @ splits at the last @",
       "https://bob:p@ss@host.example.org/",
       {{"regex:url_userinfo", "USERNAME", 8, "bob", 0.95f},
        {"regex:url_userinfo", "PASSWORD", 12, "p@ss", 1.0f},
        {"regex:url_host", "DOMAIN", 17, "host.example.org", 1.0f},
        {"regex:domain", "DOMAIN", 17, "host.example.org", 0.9f}}},
      {"authority ending with a dot", "Voir https://example.com.", {}},
      {"bracketed IPv6 host with a port",
       "http://[2001:db8::1]:8080/x",
       {{"regex:url_host", "IPV6", 8, "2001:db8::1", 1.0f},
        {"regex:ipv6", "IPV6", 8, "2001:db8::1", 1.0f}}},
      {"single-label host", "ssh://db-01:22", {{"regex:url_host", "HOSTNAME", 6, "db-01", 0.9f}}},
      {"localhost", "http://localhost:8080/", {}},
      {"IPv4 host",
       "http://10.1.2.3:8080/health",
       {{"regex:url_host", "IPV4", 7, "10.1.2.3", 1.0f},
        {"regex:ipv4", "IPV4", 7, "10.1.2.3", 1.0f}}},
      {"authority ends at ? and #",
       "ftp://ops@files.lan?x=1 git+ssh://git-01#frag",
       {{"regex:url_userinfo", "USERNAME", 6, "ops", 0.95f},
        {"regex:url_host", "DOMAIN", 10, "files.lan", 1.0f},
        {"regex:url_host", "HOSTNAME", 34, "git-01", 0.9f},
        {"regex:domain", "DOMAIN", 10, "files.lan", 0.9f}}},
      {"longest scheme",
       "abcdefghijklmnopqrstu://h-1",
       {{"regex:url_host", "HOSTNAME", 24, "h-1", 0.9f}}},
      {"scheme one letter too long starts one letter later",
       "abcdefghijklmnopqrstuv://h-1",
       {{"regex:url_host", "HOSTNAME", 25, "h-1", 0.9f}}},
      {"no-break space ends the URL",
       "https://u:pw@db-01\u00a0suite",
       {{"regex:url_userinfo", "USERNAME", 8, "u", 0.95f},
        {"regex:url_userinfo", "PASSWORD", 10, "pw", 1.0f},
        {"regex:url_host", "HOSTNAME", 13, "db-01", 0.9f}}},
  });
}

TEST(PatternDetector, UrlAuthorityCandidatesUseTheBaseOffset) {
  struct AuthorityCase {
    std::string_view authority;
    Rows expected;  // starts include the base offset 100
  };
  const AuthorityCase cases[] = {
      {"", {}},
      {"user@", {{"regex:url_userinfo", "USERNAME", 100, "user", 0.95f}}},
      {":pw@host-1",
       {{"regex:url_userinfo", "PASSWORD", 101, "pw", 1.0f},
        {"regex:url_host", "HOSTNAME", 104, "host-1", 0.9f}}},
      {"user:@h", {{"regex:url_userinfo", "USERNAME", 100, "user", 0.95f}}},
      {"[fe80::1]:443", {{"regex:url_host", "IPV6", 101, "fe80::1", 1.0f}}},
      {"[::ffff:10.0.0.1]", {{"regex:url_host", "IPV6", 101, "::ffff:10.0.0.1", 1.0f}}},
      {"[::1", {}},
      {"[not-ip]:80", {}},
      {"[]", {}},
      {"db01.example.com:5432", {{"regex:url_host", "DOMAIN", 100, "db01.example.com", 1.0f}}},
      {"10.0.0.12", {{"regex:url_host", "IPV4", 100, "10.0.0.12", 1.0f}}},
      {"010.0.0.1", {}},
      {"app.logger", {}},
      {"wiki.INTRANET", {{"regex:url_host", "DOMAIN", 100, "wiki.INTRANET", 1.0f}}},
      {"example.com.", {}},
      {"DB-01", {{"regex:url_host", "HOSTNAME", 100, "DB-01", 0.9f}}},
      {"a1", {}},
      {"web", {}},
      {"-db01", {}},
      {"db01-", {}},
      {"srv_01", {}},
      {"s\u00e9rv-1", {}},
  };
  for (const auto& c : cases) {
    const std::string text = std::string(100, ' ') + std::string(c.authority);
    std::vector<Candidate> found;
    url_authority_candidates(c.authority, 100, found);
    EXPECT_EQ(rows_of(text, found), c.expected) << c.authority;
  }
}

TEST(PatternDetector, UrlAuthorityCandidatesAppend) {
  std::vector<Candidate> found(1);
  url_authority_candidates("db-01", 0, found);
  EXPECT_EQ(found.size(), 2u);
}

TEST(PatternDetector, Email) {
  expect_cases({
      {"known top-level domain",
       "Contact : jean.dupont@example.fr.",
       {{"regex:email", "EMAIL", 10, "jean.dupont@example.fr", 1.0f},
        {"regex:domain", "DOMAIN", 22, "example.fr", 0.9f}}},
      {"internal suffix",
       "ops@build.local",
       {{"regex:email", "EMAIL", 0, "ops@build.local", 1.0f},
        {"regex:domain", "DOMAIN", 4, "build.local", 0.9f}}},
      {"unknown top-level domain", "x@y.unknownword", {}},
      {"long local part",
       "see first.second.third.fourth.fifth.sixth.seventh.eighth.ninth.tenth@example.com",
       {{"regex:email", "EMAIL", 4,
         "first.second.third.fourth.fifth.sixth.seventh.eighth.ninth.tenth@example.com", 1.0f},
        {"regex:domain", "DOMAIN", 69, "example.com", 0.9f}}},
      {"accented letter before",
       "\u00e9ric@example.com",
       {{"regex:domain", "DOMAIN", 6, "example.com", 0.9f}}},
      {"e-mail after a URL is kept",
       "http://h-1/ then a@b.fr",
       {{"regex:url_host", "HOSTNAME", 7, "h-1", 0.9f},
        {"regex:email", "EMAIL", 17, "a@b.fr", 1.0f},
        {"regex:domain", "DOMAIN", 19, "b.fr", 0.9f}}},
  });
}

TEST(PatternDetector, Domain) {
  expect_cases({
      {"file extension on two labels only",
       "voir main.cc et foo.bar.cc",
       {{"regex:domain", "DOMAIN", 16, "foo.bar.cc", 0.9f}}},
      {"file extension in capitals", "MAIN.CC", {}},
      {"logger name", "logger com.acme.billing.service", {}},
      {"inside a Unix path", "/srv/www.example.com/index", {}},
      {"inside a Windows path", "C:\\sites\\intranet.corp\\x", {}},
      {"internal suffix", "wiki.intranet", {{"regex:domain", "DOMAIN", 0, "wiki.intranet", 0.9f}}},
      {"mixed case",
       "My-Host.Example.COM",
       {{"regex:domain", "DOMAIN", 0, "My-Host.Example.COM", 0.9f}}},
      {"underscore before", "_api.example.com", {}},
      {"first label of 63 characters",
       "a23456789b23456789c23456789d23456789e23456789f23456789g23456789.example.com",
       {{"regex:domain", "DOMAIN", 0,
         "a23456789b23456789c23456789d23456789e23456789f23456789g23456789.example.com", 0.9f}}},
      {"first label of 64 characters",
       "a23456789b23456789c23456789d23456789e23456789f23456789g23456789h.example.com",
       {}},
  });
}

TEST(PatternDetector, MacAndUuid) {
  expect_cases({
      {"colon MAC", "mac 00:1A:2b:3c:4D:5e", {{"regex:mac", "MAC", 4, "00:1A:2b:3c:4D:5e", 1.0f}}},
      {"mixed separators",
       "00-1a:2b-3c:4d-5e",
       {{"regex:mac", "MAC", 0, "00-1a:2b-3c:4d-5e", 1.0f}}},
      {"seventh group", "00:1a:2b:3c:4d:5e:6f", {}},
      {"uuid",
       "id=123e4567-e89b-12d3-a456-426614174000",
       {{"regex:uuid", "UUID", 3, "123e4567-e89b-12d3-a456-426614174000", 1.0f}}},
      {"uuid inside a word", "x123e4567-e89b-12d3-a456-426614174000", {}},
  });
}

TEST(PatternDetector, Phones) {
  expect_cases({
      {"French, spaced",
       "T\u00e9l : 06 12 34 56 78",
       {{"regex:phone_fr", "PHONE", 7, "06 12 34 56 78", 0.9f}}},
      {"French, dotted",
       "01.23.45.67.89",
       {{"regex:phone_fr", "PHONE", 0, "01.23.45.67.89", 0.9f}}},
      {"French, letter before", "a0612345678", {}},
      {"French, arabic-indic digits after 06 are digits",
       "06 \u0661\u0662 \u0663\u0664 \u0665\u0666 \u0667\u0668",
       {{"regex:phone_fr", "PHONE", 0, "06 \u0661\u0662 \u0663\u0664 \u0665\u0666 \u0667\u0668",
         0.9f}}},
      {"French, arabic-indic digit right after 0 is no [1-9]", "0\u0666 12 34 56 78", {}},
      {"international, 11 digits",
       "+33 6 12 34 56 78",
       {{"regex:phone_e164", "PHONE", 0, "+33 6 12 34 56 78", 0.9f}}},
      {"international, 7 digits", "+1 555 010", {}},
      {"international, 8 digits",
       "+1 555 0100",
       {{"regex:phone_e164", "PHONE", 0, "+1 555 0100", 0.9f}}},
      {"international, 15 digits",
       "+123456789012345",
       {{"regex:phone_e164", "PHONE", 0, "+123456789012345", 0.9f}}},
      {"international, 16 digits", "+1234567890123456", {}},
      {"international, arabic-indic digits",
       "+33 \u0666 \u0661\u0662 \u0663\u0664 \u0665\u0666 \u0667\u0668",
       {}},
      {"international, letter before", "x+33612345678", {}},
  });
}

TEST(PatternDetector, PathUsers) {
  expect_cases({
      {"generic Unix user", "/home/root/.bashrc", {}},
      {"generic user in capitals", "/home/ROOT/x", {}},
      {"Unix user",
       "/home/alice/.ssh/id_rsa",
       {{"regex:path_user_unix", "PATH_USER", 6, "alice", 0.95f}}},
      {"macOS user",
       "/Users/Jean.Dupont/Library",
       {{"regex:path_user_unix", "PATH_USER", 7, "Jean.Dupont", 0.95f}}},
      {"Windows user with a space",
       "C:\\Users\\Jean Dupont\\Documents",
       {{"regex:path_user_windows", "PATH_USER", 9, "Jean Dupont", 0.95f}}},
      {"Windows user at the end of the text",
       "d:\\USERS\\bob",
       {{"regex:path_user_windows", "PATH_USER", 9, "bob", 0.95f}}},
      {"Windows generic, any case", "C:\\Users\\All Users\\x c:\\users\\ALL USERS\\y", {}},
      {"Windows administrator", "C:\\Users\\Administrator\\", {}},
      {"Windows user without an end", "C:\\Users\\bob, merci", {}},
      {"kelvin sign as the drive letter",
       "\u212A:\\Users\\bob\\",
       {{"regex:path_user_windows", "PATH_USER", 11, "bob", 0.95f}}},
      {"kelvin sign folds into the user class",
       "C:\\Users\\\u212Aevin\\x",
       {{"regex:path_user_windows", "PATH_USER", 9, "\u212Aevin", 0.95f}}},
  });
}

TEST(PatternDetector, CandidatesComeInRunOrder) {
  const std::string_view text =
      "mail ops@example.com from 10.0.0.1 via https://u:p@h.example.com/ (06 12 34 56 78)";
  const Rows expected = {
      {"regex:url_userinfo", "USERNAME", 47, "u", 0.95f},
      {"regex:url_userinfo", "PASSWORD", 49, "p", 1.0f},
      {"regex:url_host", "DOMAIN", 51, "h.example.com", 1.0f},
      {"regex:ipv4", "IPV4", 26, "10.0.0.1", 1.0f},
      {"regex:email", "EMAIL", 5, "ops@example.com", 1.0f},
      {"regex:domain", "DOMAIN", 9, "example.com", 0.9f},
      {"regex:domain", "DOMAIN", 51, "h.example.com", 0.9f},
      {"regex:phone_fr", "PHONE", 67, "06 12 34 56 78", 0.9f},
  };
  EXPECT_EQ(detect(text), expected);
  EXPECT_EQ(detect(text), detect(text));
}

// Running fewer patterns must not change the candidates of the kinds asked, e-mails inside a URL
// authority included.
TEST(PatternDetector, KindSubsetsGiveTheSameCandidatesOfTheirKinds) {
  const std::string text =
      "https://a:b@db-01/ http://x@10.0.0.9:80 [ops@corp.example.com](mailto:ops@corp.example.com) "
      "10.0.0.1 10.0.0.0/8 fe80::1 2001:db8::/32 00:1a:2b:3c:4d:5e +33 6 12 34 56 78 /home/alice "
      "C:\\Users\\Bob\\x 123e4567-e89b-12d3-a456-426614174000 https://ops@h.example.com/";
  const Rows all = detect(text);
  const KindSet subsets[] = {
      kind_set({KindTag::kIpv4, KindTag::kIpv6, KindTag::kEmail, KindTag::kMac, KindTag::kUuid}),
      kind_set({KindTag::kEmail}),
      kind_set({KindTag::kDomain, KindTag::kPhone}),
      kind_set({KindTag::kCidr, KindTag::kPathUser, KindTag::kHostname}),
      kind_set({}),
  };
  for (const KindSet& kinds : subsets) {
    Rows expected;
    for (const Candidate& c : detect_patterns(text).candidates) {
      if (kinds[static_cast<std::size_t>(c.kind.tag)]) expected.push_back(rows_of(text, {c})[0]);
    }
    Rows found;
    for (const Candidate& c : detect_patterns_of_kinds(text, kinds).candidates) {
      if (kinds[static_cast<std::size_t>(c.kind.tag)]) found.push_back(rows_of(text, {c})[0]);
    }
    EXPECT_EQ(found, expected) << kinds;
  }
  EXPECT_GT(all.size(), 15u);
}

// Each test runs in its own process, so the threads below race for the first build of the
// compiled patterns and tables.
TEST(PatternDetector, ConcurrentFirstUseGivesOneResult) {
  const std::string text =
      "https://a:b@db-01/ 10.0.0.1 fe80::1 ops@corp.example.com 00:1a:2b:3c:4d:5e "
      "+33 6 12 34 56 78 /home/alice C:\\Users\\Bob\\x 123e4567-e89b-12d3-a456-426614174000";
  std::vector<Rows> results(4);
  std::vector<std::thread> threads;
  for (Rows& rows : results) threads.emplace_back([&] { rows = detect(text); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(results[0].size(), 12u);
  for (const Rows& rows : results) EXPECT_EQ(rows, results[0]);
}

}  // namespace
}  // namespace tavel
