// Each structured pattern must give exactly the same matches, groups included, whether it searches
// the whole text or skips to where its scanner says the next match can start.
#include "detectors/structured_patterns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "detectors/started_search.h"
#include "regex_dialect.h"

namespace tavel {
namespace {

struct Found {
  std::size_t start;
  std::size_t end;
  std::vector<std::optional<Span>> groups;
};

bool same_groups(const std::vector<std::optional<Span>>& a,
                 const std::vector<std::optional<Span>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].has_value() != b[i].has_value()) return false;
    if (a[i] && (a[i]->start != b[i]->start || a[i]->end != b[i]->end)) return false;
  }
  return true;
}

std::vector<Found> plain_matches(const Pattern& pattern, std::string_view text) {
  std::vector<Found> found;
  pattern.for_each_match(text, true, [&](const PatternMatch& m) {
    found.push_back({m.whole.start, m.whole.end, m.groups});
  });
  return found;
}

std::vector<Found> skipping_matches(StructuredPattern which, const Pattern& pattern,
                                    const StructuredStarts& starts) {
  const std::string_view text = starts.text();
  std::vector<Found> found;
  const auto next_start = [&](std::string_view, std::size_t from) {
    return starts.next(which, from);
  };
  for_each_match_from(pattern, text, true, next_start, [&](const PatternMatch& m) {
    found.push_back({m.whole.start, m.whole.end, m.groups});
  });
  return found;
}

// Compares both searches of every pattern over `text`; counts the matches per pattern.
void expect_same_matches(const std::string& text, std::vector<std::size_t>& counts) {
  static const std::vector<std::unique_ptr<Pattern>> patterns = [] {
    std::vector<std::unique_ptr<Pattern>> compiled;
    for (std::size_t i = 0; i < kStructuredPatternCount; ++i) {
      compiled.push_back(
          std::make_unique<Pattern>(structured_pattern_text(static_cast<StructuredPattern>(i))));
    }
    return compiled;
  }();
  // One set of starts serves every pattern, as in the detector.
  const StructuredStarts starts(text);
  for (std::size_t i = 0; i < kStructuredPatternCount; ++i) {
    const auto which = static_cast<StructuredPattern>(i);
    const auto expected = plain_matches(*patterns[i], text);
    const auto actual = skipping_matches(which, *patterns[i], starts);
    ASSERT_EQ(actual.size(), expected.size())
        << kStructuredPatternNames[i] << " " << testing::PrintToString(text);
    for (std::size_t k = 0; k < actual.size(); ++k) {
      ASSERT_EQ(actual[k].start, expected[k].start) << testing::PrintToString(text);
      ASSERT_EQ(actual[k].end, expected[k].end) << testing::PrintToString(text);
      ASSERT_TRUE(same_groups(actual[k].groups, expected[k].groups))
          << testing::PrintToString(text);
    }
    counts[i] += actual.size();
  }
}

// Each key, option and URL at every offset around the 32-byte steps of the shared searches, after
// filler that holds separators and pair halves of its own, and cut short at the end of the text.
TEST(StructuredPatterns, MatchesAtEveryOffsetMatchThePlainSearch) {
  const std::string long_s = "\xC5\xBF";
  // Longer than any offset.
  const std::string filler = "d: e=s:-c:t= \xC2\xA0:jdbc-x:d: e=s:-c:t= \xC2\xA0:jdbc-x:";
  const std::vector<std::string> pieces = {"password=v",
                                           "requirepa" + long_s + " : 'v'",
                                           "--passwd=v",
                                           "JDBC:h2:@db:1",
                                           "user id=v",
                                           "data-source:h/x",
                                           "uid=",
                                           "jdbc:a:",
                                           "\"pwd\" := \"a b\"",
                                           "'userid'=>'v'"};
  std::vector<std::size_t> counts(kStructuredPatternCount);
  for (const std::string& piece : pieces) {
    for (std::size_t offset = 0; offset <= 40; ++offset) {
      const std::string text = filler.substr(0, offset) + piece;
      for (std::size_t cut = piece.size() > 3 ? text.size() - 3 : text.size(); cut <= text.size();
           ++cut) {
        expect_same_matches(text.substr(0, cut), counts);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(StructuredPatterns, CornerCasesMatchThePlainSearch) {
  const std::string long_s = "\xC5\xBF";
  const std::string kelvin = "\xE2\x84\xAA";
  const std::vector<std::string> texts = {
      "",
      "password=x",
      "db.PASSWORD : hunter2",
      "x" + kelvin + long_s + "_password=v",
      "pa" + long_s + "sword=v",
      "requirepa" + long_s + "\xC2\xA0=\xE3\x80\x80v",
      "mot_de_passe\n:\n'v'",
      "my password: v",
      "user name=v user.id: w userid=x utilisateur: y uid=z user=q",
      "user  name=v",
      "data source=h; Data_Source=h2 datasource: h3 server=h4 serveur=h5 hostname=h6/x",
      "--password v --api-" + kelvin + "ey=w --auth-token 'x' --PWD=",
      "---password=v",
      "jdbc:oracle:thin:@host:1521:SID JDBC:mysql://h/db",
      "password==v",
      ":password=v=password:w",
      "superuser: v OLDPWD=w",
      "passwordx=v",
      "password" + std::string(30, ' ') + "=v",
      "\xD9\xA3password=v",
      "password=\xFF\xFE",
      "password=\xE2\x80",
      "user\xE2\x80\x83name=v",
      "Host:",
      "=",
      "host=",
      "\"password\": \"s3cr3t Pass\"",
      "'password' => 'v', \"user\"=>\"w\"",
      "password\"=v password' :=v password \"=v password\"\"=v",
      "my_password := \"super$ecret\"",
      "password:= password=> password:=\"\" password=>''",
      "password = \"a b\nc\" user = 'x\r\ny'",
      "password = \" x\" user = ';y' host = \"h\"",
      "pa" + long_s + "sword\"" + "\xC2\xA0:=\"v\"",
      "postgres://app_user:Pg-Passw0rd!9@db01.example.fr:5432/billing",
  };
  std::vector<std::size_t> counts(kStructuredPatternCount);
  for (const std::string& text : texts) {
    expect_same_matches(text, counts);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// Long texts made of what the scanners look for, over and over: results still equal, and each
// scanner stays linear.
TEST(StructuredPatterns, LongRepetitiveTextsMatchThePlainSearch) {
  const auto repeated = [](std::string_view unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
  };
  const std::vector<std::string> texts = {
      repeated("password", 30000) + "=v",
      repeated("a", 300000) + "password=v",
      repeated("password=", 30000),
      repeated("user name ", 20000) + ": v",
      repeated(" ", 200000) + "=host",
      repeated("--password", 20000),
      repeated("jdbc:", 50000),
      repeated(":", 200000),
      repeated("\"password\"", 30000) + ":=v",
      repeated("'", 200000) + "=v",
      repeated("password=\"v ", 30000),
      repeated("user:='", 30000),
  };
  std::vector<std::size_t> counts(kStructuredPatternCount);
  for (const std::string& text : texts) {
    expect_same_matches(text, counts);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(StructuredPatterns, RandomTextsMatchThePlainSearch) {
  const std::vector<std::string> pieces = {"password",
                                           "PassWd",
                                           "passphrase",
                                           "pwd",
                                           "requirepass",
                                           "mot_de_passe",
                                           "motdepasse",
                                           "mdp",
                                           "username",
                                           "user",
                                           "USER",
                                           "name",
                                           "id",
                                           "userid",
                                           "utilisateur",
                                           "uid",
                                           "hostname",
                                           "host",
                                           "server",
                                           "serveur",
                                           "data",
                                           "source",
                                           "--",
                                           "-",
                                           "_",
                                           ".",
                                           " ",
                                           "  ",
                                           "\t",
                                           "\n",
                                           "\r\n",
                                           ":",
                                           "=",
                                           "==",
                                           ":=",
                                           "=>",
                                           "'",
                                           "\"",
                                           "\"",
                                           "'",
                                           ";",
                                           ",",
                                           "&",
                                           "#",
                                           "}",
                                           "/",
                                           "@",
                                           "//",
                                           "jdbc:",
                                           "JDBC:",
                                           "oracle:",
                                           "thin:",
                                           "api-key",
                                           "auth-token",
                                           "x",
                                           "v4lue",
                                           "a b",
                                           "://",
                                           "db_",
                                           "spring.datasource.",
                                           "\xC5\xBF",
                                           "\xE2\x84\xAA",
                                           "\xC2\xA0",
                                           "\xE2\x80\x83",
                                           "\xE3\x80\x80",
                                           "\xC2\x85",
                                           "\xC3\xA9",
                                           "\xD9\xA3",
                                           "\xFF",
                                           "\x80",
                                           "\xE2\x80",
                                           "pa\xC5\xBF\xC5\xBF",
                                           "${x}",
                                           "<v>",
                                           "***",
                                           "--password",
                                           "--PWD ",
                                           "--requirepa\xC5\xBF\xC5\xBF=",
                                           "--api-\xE2\x84\xAA"
                                           "ey ",
                                           "--auth-token="};
  std::mt19937 random(4242);
  std::vector<std::size_t> counts(kStructuredPatternCount);
  for (int round = 0; round < 8000; ++round) {
    std::string text;
    const std::size_t length = random() % 16;
    for (std::size_t i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
    expect_same_matches(text, counts);
    if (testing::Test::HasFatalFailure()) return;
  }
  for (std::size_t i = 0; i < kStructuredPatternCount; ++i) {
    EXPECT_GT(counts[i], 50u) << kStructuredPatternNames[i];
  }
}

}  // namespace
}  // namespace tavel
