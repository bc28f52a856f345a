#include "commands/restore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "tavel/pipeline.h"
#include "tavel/text.h"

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
  SessionMapping mapping = mapping_of({{"host1.example", "db.acme.fr"},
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

// Longer or shorter than the answer, the restored text is written into one block of its length;
// grown from the answer's length, a longer one moved to a block twice as large.
TEST(RestoreText, WritesTheRestoredTextIntoOneBlockOfItsLength) {
  SessionMapping mapping =
      mapping_of({{"<PASSWORD_1>", "correct horse battery staple"}, {"192.0.2.10", "10.1.2.3"}});
  for (const std::string_view piece : {"<PASSWORD_1> ", "192.0.2.10 "}) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += piece;
    const RestoreResult result = restore_text(mapping, text);
    EXPECT_EQ(result.restored, 1000u) << piece;
    EXPECT_EQ(result.text.capacity(), result.text.size()) << piece;
  }
}

TEST(RestoreText, EmptySessionLeavesTextUnchanged) {
  SessionMapping mapping;
  const RestoreResult result = restore_text(mapping, "192.0.2.10");
  EXPECT_EQ(result.text, "192.0.2.10");
  EXPECT_EQ(result.restored, 0u);
}

// A substitute that stops inside a character decodes as U+FFFD: it stands only where the text
// holds U+FFFD itself, and the scan then goes on inside that character.
TEST(RestoreText, SubstitutesCutInsideACharacterMatchOnlyTheReplacementCharacter) {
  SessionMapping mapping = mapping_of({{"\xE2\x82", "cut euro"}, {"\xEF\xBF", "cut U+FFFD"}});
  EXPECT_EQ(restore_text(mapping, "\xE2\x82\xAC").text, "\xE2\x82\xAC");
  const RestoreResult replacement = restore_text(mapping, "\xEF\xBF\xBD!");
  EXPECT_EQ(replacement.text, "cut U+FFFD\xBD!");
  EXPECT_EQ(replacement.restored, 1u);
  // At the end of the text the same bytes are an invalid character of their own.
  EXPECT_EQ(restore_text(mapping, "a\xE2\x82").text, "acut euro");
}

TEST(RestoreText, FollowsTheSessionAsItGrowsAndIsRenewed) {
  Session session = std::move(create_session(default_config()).value());
  SessionMapping& mapping = session.session_mapping;
  mapping.reverse_table.try_emplace("<PERSON_1>", "Alice");
  EXPECT_EQ(restore_text(mapping, "<PERSON_1> <PERSON_12>").text, "Alice <PERSON_12>");
  // A later run adds a substitute that continues an earlier one.
  mapping.reverse_table.try_emplace("<PERSON_12>", "Bob");
  EXPECT_EQ(restore_text(mapping, "<PERSON_1> <PERSON_12>").text, "Alice Bob");

  reset_session(session);
  mapping.reverse_table.try_emplace("<PERSON_12>", "Carol");
  EXPECT_EQ(restore_text(mapping, "<PERSON_1> <PERSON_12>").text, "<PERSON_1> Carol");

  TavelConfig renewed = session.config;
  renewed.substitutes.base_domain = "corp";
  ASSERT_TRUE(set_config(session, renewed).ok());
  EXPECT_EQ(restore_text(mapping, "<PERSON_12>").text, "<PERSON_12>");
}

// The rule restore keeps, written plainly: the substitutes grouped by their first character
// (decoded, so a cut or invalid sequence is U+FFFD), each group longest first and then in byte
// order, tried in turn at every character the scan visits.
RestoreResult plain_restore(const WipedTable& reverse_table, std::string_view text) {
  std::unordered_map<char32_t, std::vector<WipedEntry>> index;
  for (const WipedEntry& entry : reverse_table) {
    if (!entry.first.empty()) index[decode_utf8(entry.first, 0, nullptr)].push_back(entry);
  }
  for (auto& [first, entries] : index) {
    std::sort(entries.begin(), entries.end(), [](const WipedEntry& a, const WipedEntry& b) {
      return a.first.size() != b.first.size() ? a.first.size() > b.first.size() : a.first < b.first;
    });
  }
  RestoreResult result;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t length = 0;
    const char32_t c = decode_utf8(text, pos, &length);
    const WipedEntry* match = nullptr;
    if (const auto found = index.find(c); found != index.end()) {
      for (const WipedEntry& entry : found->second) {
        if (text.substr(pos).starts_with(entry.first)) {
          match = &entry;
          break;
        }
      }
    }
    if (match != nullptr) {
      result.text += match->second;
      pos += match->first.size();
      ++result.restored;
    } else {
      result.text += text.substr(pos, length);
      pos += length;
    }
  }
  return result;
}

// Pieces of substitutes and texts: ASCII, whole characters of two to four bytes, U+FFFD, and the
// sequences a decoder rejects (cut characters, a lone continuation byte, a surrogate, 0xFF).
constexpr std::string_view kPieces[] = {
    "a",
    "b",
    "<",
    ">",
    "1",
    "0",
    ".",
    "\xC3\xA9",
    "\xE2\x82\xAC",
    "\xEF\xBF\xBD",
    "\xEF\xBF",
    "\xEF",
    "\xC3",
    "\xA9",
    "\xFF",
    "\xE2\x82",
    "\xF0\x9F\x98\x80",
    "\xED\xA0\x80",
};

class Pieces {
 public:
  explicit Pieces(std::uint32_t seed) : rng_(seed) {}

  std::string piece() { return std::string(kPieces[below(std::size(kPieces))]); }
  std::string pieces(std::size_t most) {
    std::string out;
    for (std::size_t n = 1 + below(most); n > 0; --n) out += piece();
    return out;
  }
  std::size_t below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng_);
  }

 private:
  std::mt19937 rng_;
};

// Against the plain rule: sessions that grow between restores, as runs make them grow, and start
// afresh; texts that quote their substitutes, pieces of them and bytes around them.
TEST(RestoreText, AgreesWithThePlainRuleOnRandomSessionsAndTexts) {
  Pieces random(15);
  for (int round = 0; round < 300; ++round) {
    SessionMapping mapping;
    std::vector<std::string> substitutes;
    for (int run = 0; run < 4; ++run) {
      if (random.below(8) == 0) {
        reset_mapping(mapping);
        substitutes.clear();
      }
      for (std::size_t n = random.below(12); n > 0; --n) {
        std::string substitute =
            random.below(3) == 0 && !substitutes.empty()
                ? substitutes[random.below(substitutes.size())] + random.pieces(2)
                : random.pieces(4);
        if (random.below(4) == 0) substitute.pop_back();  // may cut a character
        const std::string number = std::to_string(mapping.reverse_table.size());
        const std::string original = "o" + number;
        if (mapping.reverse_table.try_emplace(substitute, original).second) {
          substitutes.push_back(substitute);
        }
      }
      for (int t = 0; t < 4; ++t) {
        std::string text;
        for (std::size_t n = random.below(40); n > 0; --n) {
          text += random.below(3) == 0 && !substitutes.empty()
                      ? substitutes[random.below(substitutes.size())]
                      : random.piece();
        }
        const RestoreResult expected = plain_restore(mapping.reverse_table, text);
        const RestoreResult restored = restore_text(mapping, text);
        ASSERT_EQ(restored.text, expected.text) << "round " << round << ", text " << text;
        ASSERT_EQ(restored.restored, expected.restored) << "round " << round << ", text " << text;
      }
    }
  }
}

// Anonymises `text` in a fresh session, then restores the output in that session.
struct RoundTrip {
  Session session;
  AnonymizeResult anonymised;
  RestoreResult restored;
};

RoundTrip round_trip(const std::string& text, std::vector<ManualEntity> manual = {}) {
  RoundTrip trip;
  trip.session = std::move(create_session(default_config()).value());
  trip.anonymised = anonymize_text(trip.session, {text, {}, std::move(manual)}, nullptr);
  trip.restored = restore_text(trip.session.session_mapping, trip.anonymised.text);
  return trip;
}

// The texts already hold, alone or inside longer words, what a value would have been given: that
// value gets another substitute, and restoring the output gives the text back.
TEST(AnonymiseThenRestore, RestoreTurnedTheUsersOwnTextIntoAnotherValue) {
  struct Case {
    std::string text;
    std::vector<ManualEntity> manual;
    std::string_view taken;  // what the value would have been given
  };
  const Case cases[] = {
      {"192.0.2.10 est documentaire, 10.1.2.3 non", {}, "192.0.2.10"},
      {"id=x1192.0.2.100y puis 10.1.2.3", {}, "192.0.2.10"},
      {"réseaux 192.0.2.0/24 et 10.1.2.0/24", {}, "192.0.2.0/24"},
      {"2001:db8:1::1 puis 2a01:e0a:1:2::5", {}, "2001:db8:1::1"},
      {"2a01:e0a:1:2::/48 puis 2001:db8:1::/48", {}, "2001:db8:1::/48"},
      {"écrire à user1@domain1.example ou à jean@corp.fr", {}, "user1@domain1.example"},
      {"voir www.domain1.example puis www.corp.fr", {}, "www.domain1.example"},
      {"carte 00:00:5E:00:53:00 et 3c:22:fb:12:34:56", {}, "00:00:5E:00:53:00"},
      {"00000000-0000-4000-8000-000000000001 et 0b8a6c2e-1f3d-4a5b-9c7d-2e4f6a8b0c1d",
       {},
       "00000000-0000-4000-8000-000000000001"},
      {"superuser12 a ouvert /home/alice/notes.txt", {}, "user1"},
      {"appeler le 06 39 98 00 01 ou le 06 12 34 56 78", {}, "06 39 98 00 01"},
      {"appeler le +33639980001 ou le +33 6 12 34 56 78", {}, "+33639980001"},
      {"<REDACTED_PASSWORD_1> vient de password=hunter2", {}, "<REDACTED_PASSWORD_1>"},
      {"<IPV4_1> remplace 10.01.2.3", {{"10.01.2.3", KindTag::kIpv4}}, "<IPV4_1>"},
      {"x<PERSON_1>y a vu Alice", {{"Alice", KindTag::kPerson}}, "<PERSON_1>"},
      {"<HOSTNAME_1> et db01", {{"db01", KindTag::kHostname}}, "<HOSTNAME_1>"},
  };
  for (const Case& c : cases) {
    const RoundTrip trip = round_trip(c.text, c.manual);
    ASSERT_FALSE(trip.anonymised.entities.empty()) << c.text;
    // Only the text itself may stand for itself.
    for (const Entity& entity : trip.anonymised.entities) {
      if (entity.substitute == c.taken) {
        EXPECT_EQ(reveal_original(trip.session, entity.id), c.taken) << c.text;
      }
    }
    EXPECT_EQ(trip.restored.text, c.text);
    EXPECT_EQ(trip.restored.restored, trip.anonymised.entities.size()) << c.text;
  }
}

// Texts mixing values of every kind with what their substitutes would be, alone, glued to other
// letters or cut: anonymising then restoring gives each text back.
TEST(AnonymiseThenRestore, GivesTheTextBackWhenItHoldsWhatSubstitutesWouldBe) {
  const std::string_view values[] = {"10.1.2.3",
                                     "10.1.2.4",
                                     "10.9.9.9",
                                     "10.1.2.0/24",
                                     "2a01:e0a:1:2::5",
                                     "jean@corp.fr",
                                     "marie@mail.corp.fr",
                                     "www.corp.fr",
                                     "3c:22:fb:12:34:56",
                                     "0b8a6c2e-1f3d-4a5b-9c7d-2e4f6a8b0c1d",
                                     "/home/alice/a.txt",
                                     "06 12 34 56 78",
                                     "+33 6 12 34 56 78",
                                     "password=hunter2",
                                     "Alice",
                                     "Bob"};
  const std::string_view taken[] = {"192.0.2.10",
                                    "192.0.2.11",
                                    "x192.0.2.12",
                                    "198.51.100.10",
                                    "192.0.2.0/24",
                                    "2001:db8:1::1",
                                    "user1@domain1.example",
                                    "domain1.example",
                                    "www.domain1.example",
                                    "user2@mail.domain1.example",
                                    "00:00:5E:00:53:00",
                                    "00:00:5E:00:53:01",
                                    "00000000-0000-4000-8000-000000000001",
                                    "user1",
                                    "superuser2",
                                    "06 39 98 00 01",
                                    "+33639980001",
                                    "<REDACTED_PASSWORD_1>",
                                    "<PERSON_1>",
                                    "<PERSON_2>x",
                                    "<IPV4_1>"};
  std::mt19937 rng(404);
  const auto below = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng);
  };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (std::size_t n = 1 + below(14); n > 0; --n) {
      text += below(2) == 0 ? values[below(std::size(values))] : taken[below(std::size(taken))];
      text += below(4) == 0 ? "\n" : " ";
    }
    const RoundTrip trip =
        round_trip(text, {{"Alice", KindTag::kPerson}, {"Bob", KindTag::kPerson}});
    ASSERT_EQ(trip.restored.text, text);
  }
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
