#include "tavel/substitute_sketch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tavel {
namespace {

WipedTable table_of(std::initializer_list<std::string_view> substitutes) {
  WipedTable table;
  for (const std::string_view substitute : substitutes) table.try_emplace(substitute, "original");
  return table;
}

// Whether a key of the table starts in text[from, at) and runs on past `at`, by trying them all.
bool some_key_runs_into(const WipedTable& table, std::string_view text, std::size_t from,
                        std::size_t at) {
  for (const WipedEntry& entry : table) {
    for (std::size_t start = from; start < at; ++start) {
      if (start + entry.first.size() > at && text.substr(start).starts_with(entry.first)) {
        return true;
      }
    }
  }
  return false;
}

// Whether a key of the table begins with the prefix followed by `next`.
bool some_key_continues(const WipedTable& table, std::string_view prefix, char next) {
  const std::string continued = std::string(prefix) + next;
  for (const WipedEntry& entry : table) {
    if (entry.first.starts_with(continued)) return true;
  }
  return false;
}

// A substitute that runs across an edge, or goes on after a prefix, is never missed: keys from a
// few bytes or in numbered runs of one shape, as substitutes come (the sketch skips what one shares
// with the one before), texts that hold them, and tables that grow between updates.
TEST(SubstituteSketch, AnswersNoOnlyWhereNoSubstituteCrosses) {
  std::mt19937 rng(25);
  const auto below = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng);
  };
  const auto word = [&](std::size_t most) {
    std::string out;
    for (std::size_t n = below(most + 1); n > 0; --n) out += "ab<1 \xC3\xA9"[below(7)];
    return out;
  };
  const auto numbered = [&] {
    constexpr std::string_view kShapes[] = {"<P_0>", "<P_00>", "10.0.0", "us0@d.e", "0 00 0"};
    std::string out(kShapes[below(std::size(kShapes))]);
    for (char& c : out) {
      if (c == '0') c = "0123"[below(4)];
    }
    return out;
  };
  std::size_t crossings = 0;
  std::size_t ruled_out = 0;
  for (int round = 0; round < 100; ++round) {
    WipedTable table;
    SubstituteSketch sketch;
    for (int batch = 0; batch < 4; ++batch) {
      for (std::size_t n = below(8); n > 0; --n) {
        table.try_emplace(below(2) == 0 ? numbered() : word(6), "original");
      }
      sketch.update(table);
      ASSERT_EQ(sketch.size(), table.size());
      std::string text;
      for (int piece = 0; piece < 4; ++piece) {
        text += below(2) == 0 || table.empty() ? word(3)
                                               : std::string(table.key_at(below(table.size())));
      }
      for (std::size_t at = 1; at < text.size(); ++at) {
        for (std::size_t from = 0; from < at; ++from) {
          const bool crosses = some_key_runs_into(table, text, from, at);
          crossings += crosses;
          const bool may = sketch.may_run_into(text, from, at);
          ruled_out += !may;
          ASSERT_TRUE(may || !crosses) << "round " << round << ", text " << text << ", " << at;
        }
        const std::string_view prefix = std::string_view(text).substr(0, at);
        ASSERT_TRUE(sketch.may_continue(prefix, text[at]) ||
                    !some_key_continues(table, prefix, text[at]))
            << "round " << round << ", text " << text << ", " << at;
      }
      for (const WipedEntry& entry : table) {
        for (std::size_t length = 1; length < entry.first.size(); ++length) {
          ASSERT_TRUE(sketch.may_continue(entry.first.substr(0, length), entry.first[length]))
              << entry.first;
        }
      }
    }
  }
  // Both answers came up many times.
  EXPECT_GT(crossings, 200u);
  EXPECT_GT(ruled_out, 1000u);
}

// What a run asks at the edges of its output: the issue's e-mail spelled across "user1@" and a
// domain pseudonym, the address pseudonyms that continue one another, and the ordinary edges.
TEST(SubstituteSketch, TellsTheEdgesOfAnOutputApart) {
  const WipedTable table = table_of({"user1@domain1.domain1.example", "domain1.domain1.example",
                                     "192.0.2.10", "192.0.2.100", "06 39 98 00 01", "<PERSON_1>"});
  SubstituteSketch sketch;
  sketch.update(table);
  struct Edge {
    std::string_view text;
    std::size_t at;
    bool may_run_into;
  };
  const Edge edges[] = {
      {"x@corp.fruser1@domain1.domain1.example", 15, true},
      {"ip 192.0.2.10 puis", 3, false},
      {"voir <PERSON_1>", 5, false},
      {"tel. 06 39 98 00 01", 5, false},
  };
  for (const Edge& edge : edges) {
    EXPECT_EQ(sketch.may_run_into(edge.text, 0, edge.at), edge.may_run_into) << edge.text;
  }
  EXPECT_TRUE(sketch.may_continue("192.0.2.10", '0'));
  EXPECT_FALSE(sketch.may_continue("192.0.2.10", ' '));
  EXPECT_FALSE(sketch.may_continue("06 39 98 00 01", ' '));
  EXPECT_FALSE(sketch.may_continue("<PERSON_1>", ' '));
  EXPECT_EQ(sketch.lengths(), (std::vector<std::size_t>{10, 11, 14, 23, 29}));
}

TEST(SubstituteSketch, FollowsItsTableAndStartsAfreshWhenItOrTheSketchWasReplaced) {
  WipedTable table = table_of({"user1@domain1.example"});
  SubstituteSketch sketch;
  EXPECT_FALSE(sketch.may_run_into("x user1@", 0, 7));
  sketch.update(table);
  EXPECT_TRUE(sketch.may_run_into("x user1@", 0, 7));
  EXPECT_FALSE(sketch.may_continue("<PERSON_1", '>'));

  table.try_emplace("<PERSON_1>", "Alice");
  sketch.update(table);
  EXPECT_EQ(sketch.size(), 2u);
  EXPECT_TRUE(sketch.may_continue("<PERSON_1", '>'));

  // A moved-from sketch starts afresh with the same table, as a session's new mapping does.
  SubstituteSketch moved = std::move(sketch);
  EXPECT_TRUE(moved.may_run_into("x user1@", 0, 7));
  EXPECT_EQ(sketch.size(), 0u);
  sketch.update(table);
  EXPECT_TRUE(sketch.may_continue("<PERSON_1", '>'));

  table = table_of({"x"});
  sketch.update(table);
  EXPECT_EQ(sketch.size(), 1u);
  EXPECT_FALSE(sketch.may_run_into("x user1@", 0, 7));
  EXPECT_FALSE(sketch.may_continue("<PERSON_1", '>'));
  EXPECT_TRUE(sketch.lengths().empty());
}

}  // namespace
}  // namespace tavel
