#include "detectors/structured.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "regex_dialect.h"

namespace tavel {
namespace {

struct Found {
  std::string detector;
  std::string kind;
  std::string text;
  float confidence;

  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << f.detector << " " << f.kind << " [" << f.text << "] " << f.confidence;
  }
};

using Founds = std::vector<Found>;

Founds found(std::string_view text) {
  const DetectorOutput output = detect_structured(text);
  EXPECT_TRUE(output.alerts.empty());
  EXPECT_EQ(output.status, RunStatus::kComplete);
  Founds out;
  for (const Candidate& c : output.candidates) {
    out.push_back({std::string(c.detector), entity_kind_label(c.kind),
                   std::string(text.substr(c.start, c.end - c.start)), c.confidence});
  }
  return out;
}

Found password(std::string value) {
  return {"structured:password", "PASSWORD", std::move(value), 1.0f};
}
Found cli(std::string value) {
  return {"structured:cli_option", "PASSWORD", std::move(value), 1.0f};
}
Found user(std::string value) {
  return {"structured:username", "USERNAME", std::move(value), 0.8f};
}
Found host(std::string kind, std::string value, float confidence = 1.0f) {
  return {"regex:url_host", std::move(kind), std::move(value), confidence};
}

TEST(StructuredDetector, KeyValueAssignments) {
  struct Case {
    std::string text;
    Founds expected;
  };
  const Case cases[] = {
      {"password=s3cr3tP4ss", {password("s3cr3tP4ss")}},
      {"db_password = 'hunter2'", {password("hunter2")}},
      {"DB_PASSWORD: \"a b\"", {password("a b")}},  // a quoted value runs to its quote
      {"DB_PASSWORD: a b", {password("a")}},        // a blank ends a bare value
      {"spring.datasource.username=svc_app", {user("svc_app")}},
      {"password=\nTr0ub4dor", {password("Tr0ub4dor")}},  // white space may span lines
      {"pwd:x", {password("x")}},
      {"OLDPWD=/home/alice", {password("/home/alice")}},
      {"mot_de_passe : Azerty12;", {password("Azerty12")}},
      {"user=root", {user("root")}},
      {"--requirepass foobared", {cli("foobared")}},
      {"--api-key 'k-123'", {cli("k-123")}},
      {"--password-file /run/secret", {}},
      {"--password=abc", {password("abc"), cli("abc")}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.text), c.expected) << c.text;
}

// Credentials as configuration files write them: quoted key names (JSON, YAML, Python, Ruby, PHP),
// the operators ':=' and '=>', quoted values with blanks. Each was missed, or a punctuation mark
// or half the value was taken for it.
TEST(StructuredDetector, QuotedKeysOperatorsAndQuotedValuesWereMissedOrCut) {
  struct Case {
    std::string text;
    Founds expected;
  };
  const Case cases[] = {
      {R"({"user": "alice", "password": "s3cr3tPass"})", {password("s3cr3tPass"), user("alice")}},
      {"'password' => 'x1', \"user name\" : bob", {password("x1"), user("bob")}},
      {R"("host": "db-02", 'server'=>'10.0.0.5:5432/x')",
       {host("HOSTNAME", "db-02", 0.9f), host("IPV4", "10.0.0.5")}},
      {R"(my_password := "super$ecret")", {password("super$ecret")}},
      {R"(password => "super$ecret")", {password("super$ecret")}},
      {":password => '4ian1234'", {password("4ian1234")}},
      {"password:=x user=>y", {password("x"), user("y")}},
      {"password = 'open sesame'", {password("open sesame")}},
      {R"(password: "p;ss # it's")", {password("p;ss # it's")}},
      {"user = 'Jean Dupont' # x", {user("Jean Dupont")}},
      // The search goes on after the closing quote, not inside the value.
      {R"(password = "a password=b" user: 'x; user=y')",
       {password("a password=b"), user("x; user=y")}},
      // A quote without its closing one on the line: the value ends as a bare one.
      {"password = \"a b\nc\"", {password("a")}},
      // A quoted value that would not open a bare one is no value, as before.
      {R"(password = " x", user = ';y')", {}},
      // What stays as it was: a doubled sign is no operator, a bare value ends at its characters.
      {"password==v", {password("=v")}},
      {"password: a'b", {password("a")}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.text), c.expected) << c.text;
}

// The detector carries a quoted password or user name on to its closing quote by hand, so that its
// pattern keeps one capture; the plain form of that rule is an alternative per quote in the
// pattern itself. Both must find the same values in any text (without URLs, whose user
// information the detector skips).
TEST(StructuredDetector, QuotedValuesAreThoseOfAPatternWithAnAlternativePerQuote) {
  const std::string key_prefix = "(?i)[a-z0-9_.\\-]*";
  const std::string closing = R"(["']?\s*(?::=|=>|[:=])\s*)";
  const std::string value =
      R"re((?:"([^\s;,&"'#\}][^"\r\n]*)"|'([^\s;,&"'#\}][^'\r\n]*)'|["']?([^\s;,&"'#\}]+)["']?))re";
  const Pattern password_key(
      key_prefix + "(?:password|passwd|passphrase|pwd|requirepass|mot_de_passe|motdepasse|mdp)" +
      closing + value);
  const Pattern user_key(
      key_prefix + R"((?:username|user[_\-. ]?name|user[_\-. ]?id|userid|utilisateur|user|uid))" +
      closing + value);
  ASSERT_TRUE(password_key.ok() && user_key.ok());
  const auto plain = [](const Pattern& pattern, const Found& as, std::string_view text) {
    Founds out;
    pattern.for_each_match(text, true, [&](const PatternMatch& match) {
      for (const std::optional<Span>& group : match.groups) {
        if (!group) continue;
        const std::string v(text.substr(group->start, group->end - group->start));
        const bool operator_half = v.size() == 1 && group->start > 0 &&
                                   ((text[group->start - 1] == ':' && v == "=") ||
                                    (text[group->start - 1] == '=' && v == ">"));
        if (!is_template_value(v) && !operator_half)
          out.push_back({as.detector, as.kind, v, as.confidence});
      }
    });
    return out;
  };
  const std::vector<std::string> pieces = {
      "password", "PWD",  "user", "user name", "uid",  "db_", "\"",     "'",
      "\"",       "'",    ":",    "=",         ":=",   "=>",  " ",      "  ",
      "\n",       "\r\n", "\t",   "\xC2\xA0",  "a",    "b c", "x;y",    "#",
      ",",        "}",    "&",    "p@ss",      "${v}", "<v>", "secret", "\xC3\xA9"};
  std::mt19937 random(16);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (std::size_t i = random() % 14; i > 0; --i) text += pieces[random() % pieces.size()];
    Founds expected = plain(password_key, password(""), text);
    const Founds users = plain(user_key, user(""), text);
    expected.insert(expected.end(), users.begin(), users.end());
    Founds actual;
    for (const Found& f : found(text)) {
      if (f.detector == "structured:password" || f.detector == "structured:username") {
        actual.push_back(f);
      }
    }
    ASSERT_EQ(actual, expected) << testing::PrintToString(text);
  }
}

// An operator with no value after it: its second character is no password.
TEST(StructuredDetector, OperatorWithoutValueGaveItsSecondCharacter) {
  for (const char* text : {"password:=", "password =>", "password => \"\"", "password:=\"\";",
                           "host=>", "user := ;"}) {
    EXPECT_EQ(found(text), Founds{}) << text;
  }
}

// A key word ending the user of a URL made the rest of the URL one user name; the URL's own user,
// password and host candidates (the pattern detector's) stand instead.
TEST(StructuredDetector, KeyWordInAUrlsUserInformationSwallowedTheUrl) {
  const char* untouched[] = {
      "postgres://app_user:Pg-Passw0rd!9@db01.acme-industrie.fr:5432/billing",
      "mysql://db.password=x@h",
      "amqp://HOST:guest@rabbit-01:5672/",
      "x+y://user:p@a@b/c",
  };
  for (const char* text : untouched) EXPECT_EQ(found(text), Founds{}) << text;
  // The search goes on after the user information.
  EXPECT_EQ(found("https://user:pa55@host.example.com/path?user=bob&password=x"),
            (Founds{password("x"), user("bob")}));
  // Not the user information of a URL the pattern detector reads: assignments as before.
  struct Case {
    std::string text;
    Founds expected;
  };
  const Case kept[] = {
      {"https://user:pw", {user("pw")}},                   // no '@'
      {"https://h/p?user=a@b", {user("a@b")}},             // after the authority
      {"a://user:pw@h", {user("pw@h")}},                   // no scheme of two characters
      {"x=https://a/?u=ftp://user:pw@h", {user("pw@h")}},  // not the first URL of its text
      {"https://me_user:p\xC2\xA0x@h", {user("p")}},       // white space ends the URL
      {"https://app_user:pw\xFF@h", {user("pw")}},         // an invalid byte ends both
      {"https:///user:pw@h", {user("pw@h")}},              // a path, no authority
  };
  for (const Case& c : kept) EXPECT_EQ(found(c.text), c.expected) << c.text;
}

TEST(StructuredDetector, PlaceholdersAreNotValues) {
  const char* texts[] = {
      "password=secret",
      "password=CHANGEME",
      "password=${DB_PASSWORD}",
      "password=$DB_PASSWORD",
      "password=<your password>",
      "password=****",
      "pwd=-",
      "password=",
      "password=Null",
      "user={{ vault_user }}",
  };
  for (const char* text : texts) EXPECT_EQ(found(text), Founds{}) << text;
  // Placeholder words are compared whole.
  EXPECT_EQ(found("password=xxxx"), Founds{password("xxxx")});
  EXPECT_EQ(found("password=passwords"), Founds{password("passwords")});
}

TEST(StructuredDetector, IsTemplateValue) {
  struct Case {
    std::string_view value;
    bool is_template;
  };
  const Case cases[] = {
      {"", true},         {" \u00a0\t", true},  {"${X}", true},         {"$(cmd)", true},
      {"%(name)s", true}, {"{{ x }}", true},    {"$X", true},           {"<password>", true},
      {"*.-", true},      {" RedActed ", true}, {"yourpassword", true}, {"{x}", false},
      {"xxxx", false},    {"p@ss", false},      {"%s", false},          {"-x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_template_value(c.value), c.is_template) << c.value;
}

TEST(StructuredDetector, HostKeysGoThroughTheAuthorityParser) {
  struct Case {
    std::string text;
    Founds expected;
  };
  const Case cases[] = {
      {"server=10.0.0.12", {host("IPV4", "10.0.0.12")}},
      {"host=db01.example.com:5432/app", {host("DOMAIN", "db01.example.com")}},
      {"Data Source=sqlprod01;Initial Catalog=x", {host("HOSTNAME", "sqlprod01", 0.9f)}},
      {"host=$DB_HOST", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(found(c.text), c.expected) << c.text;
}

// A host key word that only ended a longer word (localhost, myserver) read the port after its
// ':' as the value of a host assignment, so the port became a host name.
TEST(StructuredDetector, PortAfterAWordEndingWithAHostKeyWordIsNoHost) {
  const char* untouched[] = {
      "connecting to localhost:5433 failed",
      "curl http://myserver:8080/health",
      "redis://cache-host:6379/0",
      "jdbc:mysql://dbhost:3306/shop",
      "jdbc:oracle:thin:@dbhost:1521:ORCL",
      "postgres://app:s3cr3t@dbhost:5432/orders",
      "DB_HOST:5432",
      "mydatasource:1433",
  };
  for (const char* text : untouched) EXPECT_EQ(found(text), Founds{}) << text;
  // The key word alone, an assignment written with '=' or a blank, or a value that is no port:
  // assignments as before.
  struct Case {
    std::string text;
    Founds expected;
  };
  const Case kept[] = {
      {"host: dbprod-02", {host("HOSTNAME", "dbprod-02", 0.9f)}},
      {"DB_HOST=db01.acme.lan", {host("DOMAIN", "db01.acme.lan")}},
      {R"("host": "db01")", {host("HOSTNAME", "db01", 0.9f)}},
      {"server=10.0.0.12", {host("IPV4", "10.0.0.12")}},
      {"host:5432", {host("HOSTNAME", "5432", 0.9f)}},
      {"Data Source:1433", {host("HOSTNAME", "1433", 0.9f)}},
      {"DB_HOST=5432", {host("HOSTNAME", "5432", 0.9f)}},
      {"myhost: 8080", {host("HOSTNAME", "8080", 0.9f)}},
      {"webserver:8080abc", {host("HOSTNAME", "8080abc", 0.9f)}},
      {"myserver:db-01:5432", {host("HOSTNAME", "db-01", 0.9f)}},
  };
  for (const Case& c : kept) EXPECT_EQ(found(c.text), c.expected) << c.text;
}

TEST(StructuredDetector, JdbcUrlsWithAnAtAndNoAuthority) {
  const std::string oracle = "url: jdbc:oracle:thin:@db-prod-01:1521:ORCL";
  const DetectorOutput output = detect_structured(oracle);
  ASSERT_EQ(output.candidates.size(), 1u);
  EXPECT_EQ(output.candidates[0].start, oracle.find("db-prod-01"));
  EXPECT_EQ(found(oracle), Founds{host("HOSTNAME", "db-prod-01", 0.9f)});

  EXPECT_EQ(found("jdbc:oracle:thin:scott/tiger@10.1.2.3:1521/XE"),
            Founds{host("IPV4", "10.1.2.3")});
  EXPECT_EQ(found("jdbc:mysql://app@db01.example.com/x"), Founds{});
  EXPECT_EQ(found("jdbc:h2:mem:test"), Founds{});
}

}  // namespace
}  // namespace tavel
