#include "commands/restore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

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
        const std::string original = "o" + std::to_string(mapping.reverse_table.size());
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

TEST(RevealOriginal, OnlyIdsOfTheLatestRun) {
  Session session;
  session.reveal_table.try_emplace("e1", "alice");
  EXPECT_EQ(reveal_original(session, "e1"), "alice");
  EXPECT_EQ(reveal_original(session, "e2"), std::nullopt);
  EXPECT_EQ(reveal_original(session, "E1"), std::nullopt);
}

}  // namespace
}  // namespace tavel
