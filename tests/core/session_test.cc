#include "tavel/session.h"

#include <gtest/gtest.h>

#include <vector>

#include "render.h"
#include "tavel/wiped_string.h"

namespace tavel {
namespace {

Session new_session(std::string base_domain = "example") {
  TavelConfig config = default_config();
  config.substitutes.base_domain = std::move(base_domain);
  auto session = create_session(std::move(config));
  EXPECT_TRUE(session.ok());
  return std::move(session.value());
}

// Renders "alice 10.1.2.3 hunter2" with its three values as candidates.
std::string render_sample(Session& session) {
  const std::string_view text = "alice 10.1.2.3 hunter2";
  const std::vector<Candidate> candidates = {
      {"manual", KindTag::kPerson, 0, 5, 1.0f},
      {"regex:ipv4", KindTag::kIpv4, 6, 14, 0.9f},
      {"structured:password", KindTag::kPassword, 15, 22, 0.9f},
  };
  return render_substitutes(session.session_mapping, text, candidates).text;
}

TEST(CreateSession, StartsEmptyUnderTheConfiguredBaseDomain) {
  Session session = new_session("corp.test");
  EXPECT_EQ(session.config.substitutes.base_domain, "corp.test");
  EXPECT_EQ(session.session_mapping.base_domain, "corp.test");
  EXPECT_TRUE(session.session_mapping.forward_table.empty());
  EXPECT_TRUE(session.session_mapping.reverse_table.empty());
  EXPECT_TRUE(session.session_mapping.counters.empty());
  EXPECT_TRUE(session.reveal_table.empty());
  EXPECT_TRUE(session.excluded_values.empty());
}

TEST(CreateSession, RefusesAnInvalidConfiguration) {
  TavelConfig config = default_config();
  config.entropy.min_length = 7;
  auto session = create_session(std::move(config));
  ASSERT_FALSE(session.ok());
  EXPECT_EQ(session.error(),
            CoreError::invalid_config(
                "la longueur minimale d'un token à forte entropie doit être d'au moins 8"));
}

TEST(NextCounter, CountsFromOnePerName) {
  SessionMapping mapping;
  EXPECT_EQ(next_counter(mapping, "PERSON"), 1u);
  EXPECT_EQ(next_counter(mapping, "PERSON"), 2u);
  EXPECT_EQ(next_counter(mapping, "MAC"), 1u);
  EXPECT_EQ(next_counter(mapping, "PERSON"), 3u);
}

TEST(SeededHash, EachTableHasItsOwnSeed) {
  const SeededHash first;
  const SeededHash second;
  EXPECT_NE(first("10.1.2.3"), second("10.1.2.3"));
  EXPECT_EQ(first("10.1.2.3"), first(WipedString("10.1.2.3")));
}

// The pair hash streams its pieces; the one-piece hash over the same bytes is the reference, with
// pieces that end anywhere in a word.
TEST(SeededHash, PairIsTheHashOfTheLengthAndBothTexts) {
  const SeededHash hash;
  const std::string bytes =
      "0123456789abcdefghijklmnopqrstuvwxyz\xff\x80"
      "ABCDEFG";
  for (std::size_t first = 0; first <= 20; ++first) {
    for (std::size_t second = 0; second <= 20; ++second) {
      const std::string_view a = std::string_view(bytes).substr(0, first);
      const std::string_view b = std::string_view(bytes).substr(first + 3, second);
      const std::uint64_t length = a.size();
      std::string message(reinterpret_cast<const char*>(&length), sizeof length);
      message.append(a).append(b);
      EXPECT_EQ(hash(a, b), hash(message)) << first << ' ' << second;
    }
  }
  EXPECT_NE(hash("ab", "c"), hash("a", "bc"));
}

TEST(Session, TwoRunsGiveTheSameSubstitutesAndResetRestartsTheNumbering) {
  Session session = new_session();
  const std::string first = render_sample(session);
  EXPECT_EQ(first, "<PERSON_1> 192.0.2.10 <REDACTED_PASSWORD_1>");
  EXPECT_EQ(render_sample(session), first);
  EXPECT_EQ(session.session_mapping.forward_table.size(), 3u);

  next_counter(session.session_mapping, "PERSON");  // numbering moves on within the session
  reset_session(session);
  EXPECT_EQ(session.session_mapping.forward_table.size(), 0u);
  EXPECT_EQ(render_sample(session), first);
}

TEST(SetConfig, KeepsTheMappingWhenTheBaseDomainIsUnchanged) {
  Session session = new_session();
  render_sample(session);
  TavelConfig config = session.config;
  config.mode = DetectionMode::kGliner;
  ASSERT_TRUE(set_config(session, config).ok());
  EXPECT_EQ(session.config.mode, DetectionMode::kGliner);
  EXPECT_EQ(session.session_mapping.forward_table.size(), 3u);
  EXPECT_EQ(session.session_mapping.reverse_table.size(), 3u);
}

TEST(SetConfig, StartsANewMappingWhenTheBaseDomainChangesEvenInCase) {
  Session session = new_session();
  render_sample(session);
  session.reveal_table.try_emplace("e1", "alice");
  session.excluded_values.insert("bob");
  TavelConfig config = session.config;
  config.substitutes.base_domain = "Example";
  ASSERT_TRUE(set_config(session, config).ok());
  EXPECT_TRUE(session.session_mapping.forward_table.empty());
  EXPECT_TRUE(session.session_mapping.reverse_table.empty());
  EXPECT_TRUE(session.session_mapping.counters.empty());
  EXPECT_EQ(session.session_mapping.base_domain, "Example");
  // Neither the reveal table nor the exclusions belong to the mapping.
  EXPECT_EQ(session.reveal_table.size(), 1u);
  EXPECT_EQ(session.excluded_values.size(), 1u);
}

TEST(SetConfig, AnInvalidConfigurationLeavesTheSessionUntouched) {
  Session session = new_session();
  render_sample(session);
  TavelConfig config = session.config;
  config.substitutes.base_domain = " \t";
  auto result = set_config(session, config);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            CoreError::invalid_config("le domaine substitut de base ne peut pas être vide"));
  EXPECT_EQ(session.config.substitutes.base_domain, "example");
  EXPECT_EQ(session.session_mapping.forward_table.size(), 3u);
}

TEST(ResetSession, EmptiesEverythingButTheConfiguration) {
  Session session = new_session("corp.test");
  render_sample(session);
  session.reveal_table.try_emplace("e1", "alice");
  session.excluded_values.insert("bob");
  const TavelConfig config = session.config;
  reset_session(session);
  EXPECT_EQ(session.config, config);
  EXPECT_EQ(session.session_mapping.base_domain, "corp.test");
  EXPECT_TRUE(session.session_mapping.forward_table.empty());
  EXPECT_TRUE(session.session_mapping.reverse_table.empty());
  EXPECT_TRUE(session.session_mapping.ipv4_networks.empty());
  EXPECT_TRUE(session.reveal_table.empty());
  EXPECT_TRUE(session.excluded_values.empty());
}

TEST(ResetMapping, LeavesTheDefaultBaseDomain) {
  Session session = new_session("corp.test");
  render_sample(session);
  reset_mapping(session.session_mapping);
  EXPECT_EQ(session.session_mapping.base_domain, "example");
  EXPECT_TRUE(session.session_mapping.forward_table.empty());
  EXPECT_TRUE(session.session_mapping.counters.empty());
}

TEST(ClearRevealTable, EmptiesOnlyTheRevealTable) {
  Session session = new_session();
  render_sample(session);
  session.reveal_table.try_emplace("e1", "alice");
  clear_reveal_table(session);
  EXPECT_TRUE(session.reveal_table.empty());
  EXPECT_EQ(session.session_mapping.forward_table.size(), 3u);
}

}  // namespace
}  // namespace tavel
