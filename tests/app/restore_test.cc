#include "commands/restore.h"

#include <gtest/gtest.h>

namespace tavel {
namespace {

SessionMapping mapping_of(
    std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
  SessionMapping mapping;
  for (const auto& [substitute, original] : pairs) {
    mapping.reverse_table.try_emplace(substitute, original);
  }
  return mapping;
}

TEST(RestoreText, ReplacesEverySubstituteInOnePass) {
  const SessionMapping mapping = mapping_of({{"host1.example", "db.acme.fr"},
                                             {"host1.example.net", "api.acme.com"},
                                             {"<PASSWORD_1>", "hunter2"},
                                             {"192.0.2.10", "10.1.2.3"},
                                             {"é1", "x"},
                                             {"", "never"}});
  struct Case {
    std::string_view text;
    std::string_view expected;
    std::uint64_t restored;
  };
  const Case cases[] = {
      {"", "", 0},
      {"rien à restaurer", "rien à restaurer", 0},
      {"host1.example.net", "api.acme.com", 1},  // the longer substitute wins
      {"host1.example.org", "db.acme.fr.org", 1},
      {"192.0.2.10 192.0.2.10,192.0.2.10", "10.1.2.3 10.1.2.3,10.1.2.3", 3},
      {"xx<PASSWORD_1>yy", "xxhunter2yy", 1},  // glued to other letters
      {"aé1é", "axé", 1},
      {"\xff"
       "192.0.2.10",
       "\xff"
       "10.1.2.3",
       1},
  };
  for (const auto& c : cases) {
    const RestoreResult result = restore_text(mapping, c.text);
    EXPECT_EQ(result.text, c.expected) << c.text;
    EXPECT_EQ(result.restored, c.restored) << c.text;
  }
}

TEST(RestoreText, EmptySessionLeavesTextUnchanged) {
  const RestoreResult result = restore_text(SessionMapping{}, "192.0.2.10");
  EXPECT_EQ(result.text, "192.0.2.10");
  EXPECT_EQ(result.restored, 0u);
}

TEST(RevealOriginal, OnlyIdsOfTheLatestRun) {
  Session session;
  session.reveal_table.try_emplace("e1", "alice");
  EXPECT_EQ(reveal_original(session, "e1"), "alice");
  EXPECT_EQ(reveal_original(session, "e2"), std::nullopt);
  EXPECT_EQ(reveal_original(session, "E1"), std::nullopt);
}

}  // namespace
}  // namespace tavel
