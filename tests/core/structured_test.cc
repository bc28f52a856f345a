#include "detectors/structured.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      {"DB_PASSWORD: \"a b\"", {password("a")}},  // a blank ends the value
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
