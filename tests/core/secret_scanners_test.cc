// The hand-written scanners must find exactly what the plain pattern search finds: the same
// candidates in the same order, for every text. The reference is the same rule set with the
// scanners removed, so every rule runs its pattern over the whole text; the rule set loaded
// without scanners, which every rule falls back to when its scanner does not apply, must find the
// same too, prefilter included.
#include "detectors/secret_scanners.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "detectors/secrets.h"

namespace tavel {

namespace embedded {
extern const std::string_view secrets_toml;
}

namespace {

const SecretRuleSet& plain_rules() {
  static const SecretRuleSet plain = [] {
    SecretRuleSet set = std::move(compile_secret_rules(embedded::secrets_toml).value());
    for (SecretRule& rule : set.rules) rule.scanner = nullptr;
    set.prefilter.reset();
    return set;
  }();
  return plain;
}

const SecretRuleSet& fallback_rules() {
  static const SecretRuleSet fallback =
      std::move(compile_secret_rules(embedded::secrets_toml, RuleScanners()).value());
  return fallback;
}

void expect_same_candidates(const std::string& text, const SecretRuleSet& rules,
                            std::map<std::string, int>* found) {
  const auto expected = detect_secrets(plain_rules(), text).candidates;
  const auto actual = detect_secrets(rules, text).candidates;
  ASSERT_EQ(actual.size(), expected.size()) << testing::PrintToString(text);
  for (std::size_t i = 0; i < actual.size(); ++i) {
    ASSERT_EQ(actual[i].detector, expected[i].detector) << testing::PrintToString(text);
    ASSERT_EQ(actual[i].start, expected[i].start) << testing::PrintToString(text);
    ASSERT_EQ(actual[i].end, expected[i].end) << testing::PrintToString(text);
    ASSERT_EQ(actual[i].kind, expected[i].kind);
    ASSERT_EQ(actual[i].confidence, expected[i].confidence);
    if (found != nullptr) ++(*found)[std::string(actual[i].detector)];
  }
}

// Compares the scanned and the fallback searches with the plain one over `text`; counts the
// candidates per rule in `found`.
void expect_same_candidates(const std::string& text, std::map<std::string, int>* found = nullptr) {
  expect_same_candidates(text, force_secret_rules(), found);
  expect_same_candidates(text, fallback_rules(), nullptr);
}

std::string repeated(std::string_view unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// A scanner accelerates the pattern and group it declares and nothing else; each one accelerates a
// rule of the embedded file (one that none used would be dead code). Which rules have one is a
// matter of speed, for detectors_bench to show.
TEST(SecretScanners, EachAcceleratesTheRuleItDeclares) {
  const std::vector<SecretRule>& rules = force_secret_rules().rules;
  for (const RuleScanner* scanner : rule_scanners()) {
    const AcceleratedRule& declared = scanner->accelerates();
    const auto bound = [&](const SecretRule& rule) { return rule.scanner == scanner; };
    const auto rule = std::find_if(rules.begin(), rules.end(), bound);
    ASSERT_NE(rule, rules.end()) << declared.pattern;
    EXPECT_EQ(rule->group, declared.group) << rule->id;
  }
  const auto azure = std::find_if(rules.begin(), rules.end(), [](const SecretRule& rule) {
    return rule.id == "azure_storage_account_key";
  });
  ASSERT_NE(azure, rules.end());
  const std::string pattern(azure->scanner->accelerates().pattern);
  EXPECT_EQ(find_rule_scanner(rule_scanners(), pattern, 1), azure->scanner);
  EXPECT_EQ(find_rule_scanner(rule_scanners(), pattern, 0), nullptr);
  EXPECT_EQ(find_rule_scanner(rule_scanners(), pattern + " ", 1), nullptr);
}

TEST(SecretScanners, LimitsAndFoldingCornersMatchThePattern) {
  const std::string v16 = repeated("aB3", 6).substr(0, 16);
  const std::string kelvin = "\xE2\x84\xAA";
  const std::string long_s = "\xC5\xBF";
  std::vector<std::string> texts = {
      "",
      "sk_live_" + repeated("a", 19),
      "sk_live_" + repeated("a", 20),
      "rk_test_" + repeated("Z9", 50),
      "xsk_live_" + repeated("a", 99) + "!",
      "sk_live_" + repeated("a", 100),
      "sk_livE_" + repeated("a", 30),
      "sk_live_" + repeated("a", 25) + kelvin,
      "sk_live",
      "k_",
      "eyJ" + repeated("a", 8) + ".eyJ" + repeated("b", 8) + "." + repeated("c", 8),
      "eyJ" + repeated("a", 7) + ".eyJ" + repeated("b", 8) + "." + repeated("c", 8),
      "eyJ" + repeated("a", 8) + ".eyJ" + repeated("b", 8) + "." + repeated("c", 7),
      "eyJeyJ" + repeated("a_-", 5) + ".eyJ" + repeated("b", 9) + "." + repeated("c", 9) + ".d",
      "eyJ" + repeated("a", 8) + ".eyJ",
      "AccountKey=" + repeated("a", 59),
      "AccountKey=" + repeated("a", 60),
      "accountkey=" + repeated("a+/=", 26),
      "Account" + kelvin + "ey=" + repeated(long_s, 70),
      "ACCOUNT" + kelvin + "EY==" + repeated("b", 70),
      "xAccountKey=" + repeated("a", 70) + "AccountKey=" + repeated("c", 61),
      "Authorization: Bearer " + repeated("a", 15),
      "Authorization: Bearer " + repeated("a", 16),
      "authorization\t\xC2\xA0:\xE2\x80\x83"
      "BEARER\xE3\x80\x80" +
          repeated("a.", 20) + kelvin,
      "Authorization:Bearer" + v16,
      "Authorization : Bearer\n\n" + v16 + " Authorization: Bearer " + v16,
      "AUTHORIZATION: Basic " + repeated("Zm9v", 3),
      "Authorization: ba" + long_s + "ic " + repeated("Zm9v", 4) + long_s,
      "Authorization: Basic " + repeated("Zm9", 3) + "\xE2\x80",
      "Authorization: Bearer\xC2\x85" + v16 + "\xC2",
      "Authorizatio",
      "Authorization",
      "api_key=" + v16,
      "api_key=" + repeated("a", 15),
      "apikey = '" + v16 + "'",
      "API-KEY:\"" + repeated("a", 120) + "\"",
      "api_key: " + repeated("a", 121) + "\"",
      "api_key==" + v16,
      "api_keys=" + v16,
      "xapi_key=" + v16,
      "_api_key=" + v16,
      "-api_key=" + v16,
      "\xC3\xA9"
      "api_key=" +
          v16,
      "\xD9\xA3"
      "api_key=" +
          v16,
      "api_key\xC3\xA9=" + v16,
      "api_" + kelvin + "ey=" + v16,
      "acce" + long_s + long_s + "_to" + kelvin + "en \xE2\x80\xAF= " + v16,
      "ACCESS-TOKEN\r\n:\r\n\"" + v16,
      "auth_token:''" + v16,
      long_s + "ecret_" + kelvin + "ey=" + v16,
      "client-" + long_s + "ecret=" + v16,
      "client-secret=" + v16 + "client_secret=" + v16,
      "clientsecret = " + repeated(kelvin, 16),
      "secret_key" + repeated(" ", 40) + "=" + v16,
      "api_key = " + v16.substr(0, 10) + " api_key = " + v16,
      "=api_key=:" + v16,
      "a=b:c=d:api_key=",
      "\"api_key\": \"" + v16 + "\"",
      "'client_secret' :'" + v16 + "'",
      "api_key\"\":" + v16,
      "api_key \"=" + v16,
      "api_key\xC2\xA0':\xC2\xA0" + v16,
      "api_key := \"" + v16 + "\"",
      "api_key:=" + v16,
      "api_key:=" + v16.substr(0, 15),
      "api_key:=" + v16.substr(0, 14),
      "api_key:= " + v16.substr(0, 15),
      "api_key:=='" + v16,
      "api_key => " + v16,
      "api_key=>" + v16,
      "aws_secret_access_key = \"" + repeated("a", 40) + "\"",
      "AWS." + long_s + "ECRET.ACCE" + long_s + "S_" + kelvin + "EY" + repeated("x", 20) + "'" +
          repeated("b/+=", 10) + "'",
      "aws_access_key" + repeated("x", 21) + "\"" + repeated("a", 40) + "\"",
      "awsaccesskey\"" + repeated("a", 40) + "\"",
      "sk-" + repeated("a", 20) + "T3BlbkFJ" + repeated("b", 20),
      "sk-proj-" + repeated("a", 74),
      "sk-ant-api03-" + repeated("a", 80),
      "AKIA" + repeated("A", 16) + "A3T" + repeated("B", 17),
      "ghp_" + repeated("a", 36),
      "ghp_" + repeated("a", 35),
      "xgho_" + repeated("a", 35) + kelvin,
      "gh_" + repeated("a", 40) + "ghs_" + repeated("Z9", 130),
      "AKIA" + repeated("Z", 15),
      "AKIA" + repeated("Z", 15) + "a",
      "xASIA" + repeated("9", 16) + "0",
      "A3Ta" + repeated("B", 16),
      "A3T9" + repeated("B", 16) + "AKIA",
      "AKIAAKIA" + repeated("Q", 12) + "AIPA" + repeated("1", 15),
      "AAAA" + repeated("A", 30),
      "ANVB" + repeated("A", 16) + "ANV" + repeated("A", 17),
      "github_pat_" + repeated("a_", 30),
      "glpat-" + repeated("a", 20),
      "xoxb-" + repeated("1", 10),
      "https://hooks.slack.com/services/TA/BB/" + repeated("c", 16),
      "AIza" + repeated("a", 35),
      "\"private_key_id\" : \"" + repeated("ab", 20) + "\"",
      "npm_" + repeated("a", 36),
      "SG." + repeated("a", 22) + "." + repeated("b", 43),
      "hf_" + repeated("a", 34),
      "SK" + repeated("f", 32),
      "-----BEGIN PRIVATE KEY-----x-----END PRIVATE KEY-----",
  };
  for (const std::string& text : texts) expect_same_candidates(text);
}

// Each rule's opening at every offset around the 32-byte steps of the shared pair search, after
// filler made of pair halves and separators, whole and cut short at the end of the text.
TEST(SecretScanners, MatchesAtEveryOffsetMatchThePattern) {
  const std::string v40 = repeated("aB3", 14).substr(0, 40);
  const std::vector<std::string> pieces = {
      "AKIA" + repeated("Q", 16),
      "aws_access_key = '" + repeated("a/+=", 10) + "'",
      "ghp_" + v40,
      "github_pat_" + repeated(v40, 2),
      "glpat-" + v40,
      "sk-proj-" + repeated(v40, 2),
      "sk-ant-api03-" + repeated(v40, 3),
      "xoxb-" + v40,
      "https://hooks.slack.com/services/TA/BB/" + v40,
      "AIza" + v40.substr(0, 35),
      "\"private_key_id\": \"" + repeated("ab", 20) + "\"",
      "rk_test_" + v40,
      "npm_" + v40.substr(0, 36),
      "SG." + v40.substr(0, 22) + "." + repeated(v40, 2).substr(0, 43),
      "hf_" + v40.substr(0, 34),
      "SK" + repeated("f", 32),
      "eyJ" + v40 + ".eyJ" + v40 + "." + v40,
      "-----BEGIN EC PRIVATE KEY-----x-----END EC PRIVATE KEY-----",
      "AccountKey=" + repeated(v40, 2),
      "Authorization: Bearer " + v40,
      "api_key: " + v40,
      "BILLING_API_KEY: " + v40,
      "a.b-c_d_client_secret='" + v40 + "'",
  };
  const std::string filler = "k_za:A3y=\"-g_G.fSyx=t:";
  for (const std::string& piece : pieces) {
    for (std::size_t offset = 0; offset <= 40; ++offset) {
      std::string text;
      while (text.size() < offset) text += filler;
      text.resize(offset);
      text += piece;
      expect_same_candidates(text);
      expect_same_candidates(text.substr(0, text.size() - 1));
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Long texts made of what scanners look for, over and over: results still equal, and each scanner
// stays linear (a search that restarted inside every run would not finish).
TEST(SecretScanners, LongRepetitiveTextsMatchThePattern) {
  const std::string eight = repeated("a", 8);
  const std::vector<std::string> texts = {
      repeated("eyJ", 100000),
      "eyJ" + eight + ".eyJ" + repeated("eyJ", 60000),
      repeated("eyJ" + eight + ".", 20000),
      repeated(":", 200000),
      repeated("=", 200000),
      repeated("api_key ", 30000) + "=" + eight,
      repeated(" ", 200000) + "=" + eight + eight,
      "api_key" + repeated("\xC2\xA0", 100000) + "=" + repeated("\xE3\x80\x80", 50000) + eight,
      repeated("authorization", 20000),
      "authorization" + repeated(" ", 200000) + ":" + repeated(" ", 100000) + "bearer " + eight,
      repeated("Authorization: Bearer " + eight + " ", 5000),
      repeated("sk_live_", 30000),
      repeated("k_", 100000),
      repeated("AccountKey=", 20000),
      repeated("api_key=", 30000),
      repeated("aws_access_key", 20000),
      repeated("\"api_key\"", 30000) + ":" + eight + eight,
      repeated("api_key:=", 30000),
      repeated("'", 200000) + ":=" + eight + eight,
      repeated("a.", 100000) + "_api_key=" + eight + eight,
      repeated("x_", 100000) + "api_key=" + eight + eight,
      repeated("_api_key=x ", 30000),
      repeated("\xC3\xA9_api_key=" + eight, 20000),
  };
  for (const std::string& text : texts) {
    expect_same_candidates(text);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Rule-shaped pieces, each part picked from its choices ("#" is a run of token characters whose
// length straddles the rules' bounds), mixed with loose fragments: white space of all kinds,
// folded letters, odd bytes and other scripts' characters.
TEST(SecretScanners, RandomTextsMatchThePattern) {
  using Choices = std::vector<std::string>;
  const Choices space = {"",
                         "",
                         " ",
                         "  ",
                         "\t",
                         "\n",
                         "\r\n",
                         "\xC2\xA0",
                         "\xC2\x85",
                         "\xE2\x80\x83",
                         "\xE3\x80\x80",
                         "\xE1\x9A\x80",
                         "\xE2\x81\x9F",
                         "\xE2\x80\xAF",
                         "\xE2\x80"};
  const Choices quote = {"", "", "\"", "'", "''"};
  const Choices run = {"#"};
  const std::vector<std::vector<Choices>> shapes = {
      {{"sk", "rk", "s", "xk"}, {"_live_", "_test_", "_liv_", "-live_"}, run},
      {{"eyJ", "eyj"}, run, {".", "", ".."}, {"eyJ", "ey"}, run, {".", "-"}, run},
      {{"eyJ"}, run, {"."}, {"eyJ"}, run, {"."}, run},
      {{"AccountKey",
        "account\xE2\x84\xAA"
        "ey",
        "ACCOUNTKEY", "Accountkey", "AccountKe"},
       {"=", "==", ":"},
       run},
      {{"Authorization", "AUTHORIZATION", "authoriZation", "Authorizatio"},
       space,
       {":", ":", "=", ""},
       space,
       {"Bearer", "bEaReR", "basic", "ba\xC5\xBFic", "Basic", "Bear"},
       space,
       run},
      {{"",
        "",
        "x",
        "_",
        "-",
        "\xC3\xA9",
        "\xD9\xA3",
        " ",
        "\"",
        "'",
        "BILLING_",
        "x.y_",
        "a-_",
        "__",
        "_.",
        "\xC3\xA9_",
        "\xC5\xBF_",
        "\xE2\x84\xAA_",
        "x\xC3\xA9"
        "b_",
        "9_",
        "\xFF_"},
       {"api_key", "apikey", "API-KEY",
        "api_\xE2\x84\xAA"
        "ey",
        "access_token",
        "acce\xC5\xBF\xC5\xBF-to\xE2\x84\xAA"
        "en",
        "auth_token", "AUTHTOKEN", "secret_key",
        "\xC5\xBF"
        "ecret-key",
        "client_secret", "clientsecret", "api_keys", "client_secre"},
       {"", "", "", "x", "\xC3\xA9", "_", "\"", "'", "\"\""},
       space,
       {":", "=", "==", ":=", ":=", "=>", ""},
       space,
       quote,
       run,
       quote},
      {{"aws", "AWS", "aw\xC5\xBF"},
       {"", "_", ".", "-"},
       {"", "secret", "SECRET_"},
       {"access", "acce\xC5\xBFs"},
       {"", "_"},
       {"key",
        "\xE2\x84\xAA"
        "ey"},
       {"", " = ", "xxxxxxxxxxxxxxxxxxxxxx", "\n"},
       {"\"", "'"},
       {"#", "FAKEfake0/+=FAKEfake0/+=FAKEfake0/+=FAKE"},
       {"\"", "'"}},
      {{"sk-", "sk-proj-", "sk-ant-api03-", "sk-ant-admin01-"}, run, {"", "T3BlbkFJ"}, run},
  };
  const Choices fragments = {"sk_",
                             "k_",
                             ":",
                             "=",
                             " ",
                             "\n",
                             "\xE2\x84\xAA",
                             "\xC5\xBF",
                             "\"",
                             ".",
                             "\xC3\xA9",
                             "\xE2\x84",
                             "\xC5",
                             "\xFF",
                             "\x80",
                             "AKIA",
                             "ghp_",
                             "github_pat_",
                             "glpat-",
                             "xoxb-",
                             "AIza",
                             "npm_",
                             "SG.",
                             "hf_",
                             "SK",
                             "\"private_key_id\":\"",
                             "-----BEGIN RSA PRIVATE KEY-----",
                             "-----END RSA PRIVATE KEY-----",
                             "https://hooks.slack.com/services/T",
                             "/B"};
  const std::string token_chars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+/=.";
  const std::size_t run_lengths[] = {1,  7,  8,  9,  11,  12,  13,  15,  16,  17, 19,
                                     20, 21, 22, 32, 34,  35,  36,  40,  43,  59, 60,
                                     61, 74, 80, 99, 100, 101, 119, 120, 121, 130};
  std::mt19937 random(20240611);
  const auto pick = [&](const Choices& choices) { return choices[random() % choices.size()]; };
  const auto token_run = [&] {
    std::string out;
    const std::size_t length = run_lengths[random() % std::size(run_lengths)];
    const std::size_t alphabet = random() % 2 == 0 ? 62 : token_chars.size();
    for (std::size_t k = 0; k < length; ++k) {
      const std::size_t odd = random() % 60;
      out += odd == 0   ? std::string("\xE2\x84\xAA")
             : odd == 1 ? std::string("\xC5\xBF")
                        : std::string(1, token_chars[random() % alphabet]);
    }
    return out;
  };
  std::map<std::string, int> found;
  for (int round = 0; round < 8000; ++round) {
    std::string text;
    const std::size_t pieces = 1 + random() % 8;
    for (std::size_t i = 0; i < pieces; ++i) {
      if (random() % 3 == 0) {
        text += pick(fragments);
        continue;
      }
      for (const Choices& part : shapes[random() % shapes.size()]) {
        const std::string chosen = pick(part);
        text += chosen == "#" ? token_run() : chosen;
      }
    }
    expect_same_candidates(text, &found);
    if (testing::Test::HasFatalFailure()) return;
  }
  // The rules whose scanners decide matches themselves were exercised.
  for (const char* id :
       {"stripe_key", "jwt", "azure_storage_account_key", "authorization_bearer",
        "authorization_basic", "generic_api_key_assignment", "aws_secret_access_key"}) {
    EXPECT_GT(found["secret:" + std::string(id)], 30) << id;
  }
}

}  // namespace
}  // namespace tavel
