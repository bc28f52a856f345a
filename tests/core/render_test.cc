/*
 * Checks render_substitutes, which rewrites a text by putting a substitute from a SessionMapping
 * in place of each candidate span. Also checked are the generators it uses for MAC, UUID and phone
 * values. The mapping's forward table, reverse table and counters carry over between calls, so an
 * original keeps its substitute and numbers keep rising across renderings. RenderSegment values
 * tie each stretch of input bytes to its stretch of output and mark which ones are substitutes.
 * The NoSharedSubstitute tests check that a substitute never stands for two different originals; a
 * numbered placeholder is used instead.
 */
#include "render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "allowlist.h"
#include "substitute.h"
#include "tavel/text.h"

namespace tavel {
namespace {

// One value to render, and the kind its candidate is given.
struct Value {
  std::string text;
  EntityKind kind;
};

// Renders the values joined by single blanks, each one a candidate; returns the substitutes.
std::vector<std::string> render_values(SessionMapping& mapping, const std::vector<Value>& values) {
  std::string text;
  std::vector<Candidate> candidates;
  for (const Value& value : values) {
    if (!text.empty()) text += ' ';
    // Spans are byte offsets into the joined text, taken before the value is appended.
    candidates.push_back({"manual", value.kind, text.size(), text.size() + value.text.size(), 1});
    text += value.text;
  }
  // Only substitute segments are collected, in text order, so the result lines up with values as
  // long as each value yields one.
  const RenderedText rendered = render_substitutes(mapping, text, candidates);
  std::vector<std::string> substitutes;
  for (const RenderSegment& segment : rendered.segments)
    if (segment.is_substitute)
      substitutes.push_back(
          rendered.text.substr(segment.out_start, segment.out_end - segment.out_start));
  return substitutes;
}

// The original the reverse table holds for a substitute; "(none)" when it holds none.
std::string original_of(const SessionMapping& mapping, std::string_view substitute) {
  const auto found = mapping.reverse_table.find(substitute);
  return found ? std::string(found->second) : "(none)";
}

// Each segment lists its input start and end, its output start and end, and whether it is a
// substitute.
TEST(RenderSubstitutes, SegmentsCoverBothTexts) {
  SessionMapping mapping;
  EXPECT_TRUE(render_substitutes(mapping, "", {}).segments.empty());

  const RenderedText plain = render_substitutes(mapping, "nothing here", {});
  EXPECT_EQ(plain.text, "nothing here");
  EXPECT_EQ(plain.segments, (std::vector<RenderSegment>{{0, 12, 0, 12, false}}));

  // élise takes six bytes, so its span runs from 8 to 14. The output offsets follow the ten-byte
  // placeholders: 0 to 10, then " met " at 10 to 15, then 15 to 25.
  const std::string_view text = "bob met élise";
  const std::vector<Candidate> candidates = {{"manual", KindTag::kPerson, 0, 3, 1},
                                             {"manual", KindTag::kPerson, 8, 14, 1}};
  const RenderedText rendered = render_substitutes(mapping, text, candidates);
  EXPECT_EQ(rendered.text, "<PERSON_1> met <PERSON_2>");
  EXPECT_EQ(rendered.segments,
            (std::vector<RenderSegment>{
                {0, 3, 0, 10, true}, {3, 8, 10, 15, false}, {8, 14, 15, 25, true}}));
}

// Listing only the substitutes' segments changes nothing else: the same text, those segments of
// the full rendering, the same tables and counters, run after run.
TEST(RenderSubstitutes, SubstituteSegmentsAloneAreThoseOfTheFullRendering) {
  // One value for each of several kinds, including one already shaped like a placeholder and one
  // made of multi-byte characters.
  const std::vector<Value> pool = {{"10.1.2.3", KindTag::kIpv4},
                                   {"2a01:e0a:1:2::5", KindTag::kIpv6},
                                   {"bob@corp.local", KindTag::kEmail},
                                   {"AA:BB:CC:DD:EE:FF", KindTag::kMac},
                                   {"06 12 34 56 78", KindTag::kPhone},
                                   {"hunter2", KindTag::kPassword},
                                   {"AKIAFAKE", EntityKind::secret("AWS")},
                                   {"<PERSON_1>", KindTag::kPerson},
                                   {"corp.fr", KindTag::kDomain},
                                   {"😀é", KindTag::kProject}};
  // The empty separator lets values abut, and é puts multi-byte text between them.
  const std::vector<std::string_view> separators = {"", " ", "\n", "é", ", "};
  // Both mappings start empty and see the same texts each round, so their tables and counters must
  // stay in step across all 500 rounds. The fixed seed makes a failure reproduce.
  std::mt19937 random(20261215);
  SessionMapping full_mapping;
  SessionMapping kept_mapping;
  for (int round = 0; round < 500; ++round) {
    std::string text;
    std::vector<Candidate> candidates;
    for (std::size_t n = random() % 30; n > 0; --n) {
      text += separators[random() % separators.size()];
      const Value& value = pool[random() % pool.size()];
      // About one value in four gets no candidate and must pass through as plain text.
      if (random() % 4 != 0) {
        candidates.push_back(
            {"manual", value.kind, text.size(), text.size() + value.text.size(), 1});
      }
      text += value.text;
    }
    const RenderedText full = render_substitutes(full_mapping, text, candidates);
    const RenderedText kept =
        render_substitutes(kept_mapping, text, candidates, SegmentsKept::kSubstitutes);
    std::vector<RenderSegment> substitutes;
    std::copy_if(full.segments.begin(), full.segments.end(), std::back_inserter(substitutes),
                 [](const RenderSegment& segment) { return segment.is_substitute; });
    ASSERT_EQ(kept.text, full.text) << text;
    ASSERT_EQ(kept.segments, substitutes) << text;
    // Each table has its own hash seed: compared in key order.
    ASSERT_EQ(std::map(kept_mapping.counters.begin(), kept_mapping.counters.end()),
              std::map(full_mapping.counters.begin(), full_mapping.counters.end()))
        << text;
    // Table contents are compared only by size.
    ASSERT_EQ(kept_mapping.reverse_table.size(), full_mapping.reverse_table.size()) << text;
    ASSERT_EQ(kept_mapping.forward_table.size(), full_mapping.forward_table.size()) << text;
  }
}

// The second rendering finds every value in the forward table. It returns the same substitutes
// without adding entries or advancing any counter.
TEST(RenderSubstitutes, RenderingTwiceChangesNothing) {
  SessionMapping mapping;
  const std::vector<Value> values = {{"10.1.2.3", KindTag::kIpv4},
                                     {"hunter2", KindTag::kPassword},
                                     {"jean@corp.fr", KindTag::kEmail},
                                     {"06 12 34 56 78", KindTag::kPhone}};
  const auto first = render_values(mapping, values);
  const auto counters = mapping.counters;
  EXPECT_EQ(render_values(mapping, values), first);
  EXPECT_EQ(mapping.forward_table.size(), 4u);
  EXPECT_EQ(mapping.reverse_table.size(), 4u);
  EXPECT_EQ(mapping.counters, counters);
}

// Both spellings of the MAC share one substitute, while the two passwords, differing only in case,
// get separate numbers.
TEST(RenderSubstitutes, KeysSomeKindsWithoutCase) {
  SessionMapping mapping;
  EXPECT_EQ(
      render_values(mapping, {{"AA:BB:CC:DD:EE:FF", KindTag::kMac},
                              {"aa:bb:cc:dd:ee:ff", KindTag::kMac},
                              {"Secret1", KindTag::kPassword},
                              {"secret1", KindTag::kPassword},
                              {"/home/alice", KindTag::kPathUser},
                              {"/home/bob", KindTag::kPathUser}}),
      (std::vector<std::string>{"00:00:5E:00:53:00", "00:00:5E:00:53:00", "<REDACTED_PASSWORD_1>",
                                "<REDACTED_PASSWORD_2>", "user1", "user2"}));
  // The reverse table keeps the original as first written.
  EXPECT_EQ(original_of(mapping, "00:00:5E:00:53:00"), "AA:BB:CC:DD:EE:FF");
}

// Each label keeps its own counter, so passwords and tokens both start at 1. The secret's label
// includes its provider name, and the URL comes back unchanged.
TEST(RenderSubstitutes, PlaceholdersAreNumberedPerLabel) {
  SessionMapping mapping;
  EXPECT_EQ(render_values(mapping, {{"p1", KindTag::kPassword},
                                    {"p2", KindTag::kPassword},
                                    {"t1", KindTag::kHighEntropy},
                                    {"t2", KindTag::kHighEntropy},
                                    {"db01", KindTag::kHostname},
                                    {"AKIA", EntityKind::secret("AWS")},
                                    {"Acme", KindTag::kOrganization},
                                    {"https://x.test/a", KindTag::kUrl}}),
            (std::vector<std::string>{"<REDACTED_PASSWORD_1>", "<REDACTED_PASSWORD_2>",
                                      "<REDACTED_TOKEN_1>", "<REDACTED_TOKEN_2>", "<HOSTNAME_1>",
                                      "<REDACTED_SECRET_AWS_1>", "<ORGANIZATION_1>",
                                      "https://x.test/a"}));
}

// When the pseudonym for an address, a CIDR or an e-mail refuses a value, the renderer falls back
// to a placeholder numbered under that kind's label.
TEST(RenderSubstitutes, UnparsableNetworkValuesGetPlaceholders) {
  SessionMapping mapping;
  EXPECT_EQ(render_values(mapping, {{"10.01.2.3", KindTag::kIpv4},
                                    {"fe80::1%eth0", KindTag::kIpv6},
                                    {"10.1.2.0", KindTag::kCidr},
                                    {"no-at-sign", KindTag::kEmail}}),
            (std::vector<std::string>{"<IPV4_1>", "<IPV6_1>", "<CIDR_1>", "<EMAIL_1>"}));
}

// A later pass over an anonymised text must leave its pseudonyms alone: they all come from ranges
// the default allow-list lets through.
TEST(RenderSubstitutes, PseudonymsPassTheDefaultAllowList) {
  SessionMapping mapping;
  const std::vector<Value> values = {
      {"10.1.2.3", KindTag::kIpv4},        {"172.16.9.1", KindTag::kIpv4},
      {"10.9.0.0/16", KindTag::kCidr},     {"2a01:e0a:1:2::5", KindTag::kIpv6},
      {"2a01:e0a::9", KindTag::kIpv6},     {"db.corp.co.uk", KindTag::kDomain},
      {"jean@corp.fr", KindTag::kEmail},   {"AA:BB:CC:DD:EE:FF", KindTag::kMac},
      {"06 12 34 56 78", KindTag::kPhone}, {"+33 1 23 45 67 89", KindTag::kPhone},
      {"0123456789", KindTag::kPhone},     {"0b8a6c2e-1f3d-4a5b-9c7d-2e4f6a8b0c1d", KindTag::kUuid},
  };
  const std::vector<std::string> substitutes = render_values(mapping, values);
  // Each substitute is checked against the kind of the value it replaced.
  const Allowlist allowlist = default_allowlist();
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_TRUE(is_allowed(allowlist, substitutes[i], values[i].kind)) << substitutes[i];
}

// 256 addresses in the first block plus 65536 in the second make 65792. From then on the
// substitute is a placeholder carrying the overall count, so 65793 comes next.
TEST(MacSubstitutes, DocumentationBlockThenLocalBlockThenPlaceholders) {
  SessionMapping mapping;
  std::vector<std::string> given(1);  // given[n] is the n-th substitute
  for (int n = 1; n <= 65792 + 2; ++n) given.push_back(mac_substitute(mapping));
  EXPECT_EQ(given[1], "00:00:5E:00:53:00");
  EXPECT_EQ(given[256], "00:00:5E:00:53:FF");
  EXPECT_EQ(given[257], "02:00:5E:53:00:00");
  EXPECT_EQ(given[258], "02:00:5E:53:00:01");
  EXPECT_EQ(given[65792], "02:00:5E:53:FF:FF");
  EXPECT_EQ(given[65793], "<MAC_65793>");
  EXPECT_EQ(given[65794], "<MAC_65794>");
  // All 65794 substitutes, placeholders included, are distinct.
  EXPECT_EQ(std::set<std::string>(given.begin() + 1, given.end()).size(), given.size() - 1);
}

// The counter holds the last number given, so setting it to 0xabcdef makes the next UUID end in
// abcdf0, padded to twelve hex digits.
TEST(UuidSubstitutes, CountInTheLastGroup) {
  SessionMapping mapping;
  EXPECT_EQ(uuid_substitute(mapping), "00000000-0000-4000-8000-000000000001");
  mapping.counters["UUID"] = 0xabcdef;
  EXPECT_EQ(uuid_substitute(mapping), "00000000-0000-4000-8000-000000abcdf0");
}

// A local number keeps its separator and pairs, while an international one is written without
// separators and a leading no-break space is dropped. The count fills the last four digits, so
// 10000 needs five and breaks the pairs. 10001 moves to the next mobile pool and counts from 0001
// again.
TEST(PhoneSubstitutes, KeepTheShapeOfTheValue) {
  struct Case {
    const char* value;
    std::uint64_t n;
    const char* substitute;
  };
  const Case cases[] = {
      {"06 12 34 56 78", 1, "06 39 98 00 01"},
      {"01.23.45.67.89", 1, "01.99.00.00.01"},
      {"01-23-45-67-89", 2, "01-99-00-00-02"},
      {"0123456789", 3, "0199000003"},
      {"+33 6 12 34 56 78", 1, "+33639980001"},
      {"+33612345678", 1, "+33639980001"},
      {"\u00a0+33 1 23 45 67 89", 1, "+33199000001"},
      {"01 06 22 33 44", 1, "06 39 98 00 01"},  // "06" anywhere makes a mobile
      {"07-1.2 3", 1, "01 99 00 00 01"},        // a blank wins over dot and dash
      {"06 12 34 56 78", 10000, "06 39 98 10 00 0"},
      {"06 12 34 56 78", 10001, "07 00 97 00 01"},
      {"01 23 45 67 89", 40001, "05 36 49 00 01"},
      {"01 23 45 67 89", 50000, "05 36 49 10 00 0"},
  };
  for (const Case& c : cases) {
    SessionMapping mapping;
    // Setting the counter to n - 1 makes this call give the n-th number.
    mapping.counters["PHONE"] = c.n - 1;
    EXPECT_EQ(phone_substitute(mapping, c.value), c.substitute) << c.value << " #" << c.n;
  }
}

// At 20000 the mobile pools are spent, so the mobile value gets a placeholder. The counter still
// advances, so the landline then gets number 20002, the second of its pool. Past 50000 the
// landline pools end too.
TEST(PhoneSubstitutes, PoolsEndWhereNumbersWouldRepeat) {
  SessionMapping mapping;
  mapping.counters["PHONE"] = 20000;
  EXPECT_EQ(phone_substitute(mapping, "06 12 34 56 78"), "<PHONE_20001>");
  EXPECT_EQ(phone_substitute(mapping, "01 23 45 67 89"), "03 53 01 00 02");
  mapping.counters["PHONE"] = 50000;
  EXPECT_EQ(phone_substitute(mapping, "01 23 45 67 89"), "<PHONE_50001>");
}

TEST(NoSharedSubstitute, CidrValuesSharingTheirPseudonymGetAPlaceholder) {
  SessionMapping mapping;
  EXPECT_EQ(render_values(mapping, {{"10.1.2.0/25", KindTag::kCidr},
                                    {"10.1.2.128/25", KindTag::kCidr},
                                    {"2a01:db9:1:2::/64", KindTag::kCidr},
                                    {"2a01:db9:1:2:0::/64", KindTag::kCidr},
                                    {"10.1.2.0/24", KindTag::kCidr}}),
            (std::vector<std::string>{"192.0.2.0/25", "<CIDR_1>", "2001:db8:1::/64", "<CIDR_2>",
                                      "192.0.2.0/24"}));
  EXPECT_EQ(original_of(mapping, "192.0.2.0/25"), "10.1.2.0/25");
}

// Each value in a text of its own, as in successive runs: no substitute then stands in the text
// that gets it.
std::vector<std::string> render_one_by_one(SessionMapping& mapping,
                                           const std::vector<Value>& values) {
  // at(0) relies on each single value yielding exactly one substitute segment.
  std::vector<std::string> substitutes;
  for (const Value& value : values) substitutes.push_back(render_values(mapping, {value}).at(0));
  return substitutes;
}

// The URL written as <PERSON_2> passes through unchanged and so claims that text, which pushes bob
// to <PERSON_3>. <PERSON_1> already stands for alice, so the connection string written that way
// gets a placeholder. The same URL text under two kinds is one original and may share its
// substitute.
TEST(NoSharedSubstitute, AValueWrittenLikeAnEarlierSubstituteGetsAPlaceholder) {
  SessionMapping mapping;
  EXPECT_EQ(
      render_one_by_one(mapping, {{"alice", KindTag::kPerson},
                                  {"<PERSON_2>", KindTag::kUrl},
                                  {"bob", KindTag::kPerson},
                                  {"<PERSON_1>", KindTag::kConnectionString},
                                  {"https://a.test", KindTag::kUrl},
                                  {"https://a.test", KindTag::kConnectionString}}),
      (std::vector<std::string>{"<PERSON_1>", "<PERSON_2>", "<PERSON_3>", "<CONNECTION_STRING_1>",
                                "https://a.test", "https://a.test"}));
  EXPECT_EQ(original_of(mapping, "<PERSON_2>"), "<PERSON_2>");
  EXPECT_EQ(original_of(mapping, "<PERSON_3>"), "bob");
}

// Many values of every kind, with repeats and case variants: every substitute in the reverse
// table stands for exactly the forward keys of one original.
TEST(NoSharedSubstitute, HoldsOverAMixedSession) {
  SessionMapping mapping;
  std::vector<Value> values;
  // 600 rounds of eight values give 4800 in all. The remainders make originals repeat at different
  // rates, and the URLs written as <PERSON_n> collide with the placeholders the person names
  // receive.
  for (int i = 0; i < 600; ++i) {
    const std::string n = std::to_string(i);
    values.push_back(
        {"10." + std::to_string(i % 3) + ".0." + std::to_string(i % 250), KindTag::kIpv4});
    values.push_back(
        {"10." + std::to_string(i % 7) + ".1.0/" + std::to_string(24 + i % 3), KindTag::kCidr});
    values.push_back({"2a01:" + n + "::" + std::to_string(i % 5), KindTag::kIpv6});
    values.push_back({"Host" + n + ".Corp" + std::to_string(i % 4) + ".co.uk", KindTag::kDomain});
    const std::string user = std::to_string(i % 9);
    values.push_back({"u" + user + "@corp" + std::to_string(i % 4) + ".fr", KindTag::kEmail});
    values.push_back({"06 12 34 " + std::to_string(10 + i % 80) + " 00", KindTag::kPhone});
    values.push_back({"<PERSON_" + std::to_string(i % 50) + ">", KindTag::kUrl});
    values.push_back({"name" + std::to_string(i % 70), KindTag::kPerson});
  }
  // All 4800 values go through a single rendering with one shared mapping.
  const std::vector<std::string> substitutes = render_values(mapping, values);
  std::map<std::string, std::set<std::string>> originals;
  for (std::size_t i = 0; i < values.size(); ++i) originals[substitutes[i]].insert(values[i].text);
  for (const auto& [substitute, texts] : originals) {
    // Case variants of a kind keyed without case are one original.
    std::set<std::string> lowered;
    for (const std::string& text : texts) lowered.insert(unicode_lower(text));
    EXPECT_EQ(lowered.size(), 1u) << substitute;
  }
  // The count of distinct substitutes rendered must equal the number of entries the reverse table
  // holds.
  EXPECT_EQ(originals.size(), mapping.reverse_table.size());
}

}  // namespace
}  // namespace tavel
