// Each hand-written search must find exactly what its pattern finds through RE2, from every start
// position: the plain pattern (without its search hint) is the reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "detectors/patterns/ident_rules.h"
#include "detectors/patterns/net_rules.h"
#include "detectors/patterns/pattern_rule.h"
#include "detectors/patterns/scanners.h"

namespace tavel {
namespace {

// The URL pattern is no rule of its own; it is searched the same way.
constexpr PatternRule kUrl{"regex:url", kUrlPattern, KindTag::kUrl, 1.0f, U"", kUrlHint, scan_url};

const PatternRule* const kScannedRules[] = {&kCidr4,   &kCidr6,        &kIpv4, &kIpv6,
                                            &kEmail,   &kDomain,       &kMac,  &kUuid,
                                            &kPhoneFr, &kPathUserUnix, &kUrl};

// Pieces the random texts are built from, separated by '|': each pattern's bytes and separators,
// digits of other scripts (Arabic-Indic, Devanagari, a four-byte mathematical digit), non-digits
// that share their lead bytes, invalid and truncated UTF-8, whole shapes, and runs at the labels'
// 63-byte bound.
constexpr std::string_view kPieceList =
    "0|1|2|5|9|12|255|1234|a|f|A|F|g|Z|ab|cafe|beef1|.|.|.|:|:|:|::|-|-|/|/|@|@|_|%|+| |\t|"
    "\xd9\xa3|\xe0\xa5\xa6|\xf0\x9d\x9f\x8e|\xc3\xa9|\xc2\xb2|\xd9|\x80|\xff|\xd9\xa0|06|01 23|"
    "1.2.3.4|10.0.0.1/24|2001:db8::1|fe80::/64|aa:bb:cc:dd:ee:ff|01-23-45-67-89-ab|"
    "user@example.com|"
    "12345678-1234-abcd-ABCD-123456789abc|a.b|x-y.z|\xd9\xa1\xd9\xa2.|1\xe0\xa5\xa7|/home/|"
    "/Users/|/hom|Users/|home|://|://|http|a+b-c.d|<|\"|`|^|{|\\|\xc2\x85|\xc2\xa0|\xed\xa0\x80|"
    "\xc0\xaf|\xe3\x80\x80|\xf4\x90\x80\x80|https://h.fr/p?q=1#f";

const std::vector<std::string>& pieces() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> list;
    for (std::string_view rest = kPieceList; !rest.empty();) {
      const std::size_t bar = rest.find('|');
      list.emplace_back(rest.substr(0, bar));
      rest.remove_prefix(bar == std::string_view::npos ? rest.size() : bar + 1);
    }
    for (const std::size_t run : {61, 62, 63, 64}) list.push_back(std::string(run, 'a'));
    list.push_back(std::string(61, '1') + "-");
    list.push_back(std::string(1, '\0'));
    list.push_back(std::string(1, '\n'));
    return list;
  }();
  return all;
}

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t below(std::uint64_t bound) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state_ >> 33) % bound;
  }

 private:
  std::uint64_t state_;
};

std::string random_text(Random& random) {
  std::string text;
  const std::uint64_t count = random.below(14);
  for (std::uint64_t k = 0; k < count; ++k) text += pieces()[random.below(pieces().size())];
  return text;
}

// Compares the scanner with the reference from every start position; returns the matches seen.
std::size_t expect_same_matches(const PatternRule& rule, const Pattern& hinted,
                                const Pattern& reference, std::string_view text) {
  std::size_t matches = 0;
  // One indexed text for every start position, as a detector run shares it; the direct search
  // is what texts beyond the index's reach get.
  const ScanText indexed(text);
  for (std::size_t pos = 0; pos <= text.size(); ++pos) {
    PatternMatch expected;
    const bool found = reference.next_match(text, pos, false, expected);
    Span direct_match;
    const bool direct = rule.scanner(hinted, ScanText(text, false), pos, direct_match);
    Span got;
    const bool scanned = rule.scanner(hinted, indexed, pos, got);
    EXPECT_EQ(scanned, found) << rule.name << " from " << pos << " in \"" << text << "\"";
    EXPECT_EQ(direct, found) << rule.name << " from " << pos << " in \"" << text << "\"";
    if (direct && scanned) {
      EXPECT_EQ(direct_match.start, got.start) << rule.name << " in \"" << text << "\"";
      EXPECT_EQ(direct_match.end, got.end) << rule.name << " in \"" << text << "\"";
    }
    if (!found || !scanned) continue;
    ++matches;
    if (rule.pattern == kPathUserUnix.pattern) {
      PatternMatch with_group;
      reference.next_match(text, pos, true, with_group);
      const Span user = home_path_user(text, got);
      EXPECT_EQ(user.start, with_group.groups[0]->start) << text;
      EXPECT_EQ(user.end, with_group.groups[0]->end) << text;
    }
    EXPECT_EQ(got.start, expected.whole.start)
        << rule.name << " from " << pos << " in \"" << text << "\"";
    EXPECT_EQ(got.end, expected.whole.end)
        << rule.name << " from " << pos << " in \"" << text << "\"";
  }
  return matches;
}

// Walking each indexed byte's occurrences through the index finds those of the text.
void expect_indexed_walks(const std::string& text) {
  const ScanText indexed(text);
  for (const char c : {'.', ':', '-', '/', '0'}) {
    std::size_t at = indexed.find(c, 0);
    std::size_t expected = text.find(c);
    for (; expected != std::string::npos; expected = text.find(c, expected + 1)) {
      ASSERT_EQ(at, expected) << c;
      at = indexed.find(c, at + 1);
    }
    EXPECT_EQ(at, std::string::npos) << c;
  }
}

// The index answers as a search of the text, whatever the order of the lookups: forward walks,
// lookups behind the last one, other bytes, positions past the end.
TEST(PatternScanners, IndexedSeparatorsAnswerAsTheText) {
  Random random(0xF1ED);
  for (int round = 0; round < 300; ++round) {
    const std::string text = random_text(random);
    const ScanText indexed(text);
    for (int lookup = 0; lookup < 40; ++lookup) {
      const char c = ".:-/@0"[random.below(6)];
      const std::size_t from = random.below(text.size() + 3);
      EXPECT_EQ(indexed.find(c, from), text.find(c, from)) << c << " from " << from;
    }
    expect_indexed_walks(text);
  }
}

// The positions are gathered 64 bytes at a time: long texts put every byte at every offset of a
// block and leave tails of every length. One byte of each group is then kept at, and just past,
// the index's capacity (4096 positions for a short text), the others staying rare.
TEST(PatternScanners, IndexAnswersAsTheTextAcrossBlocksAndAtItsCapacity) {
  Random random(0xB10C);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    const std::uint64_t count = random.below(150);
    for (std::uint64_t k = 0; k < count; ++k) text += pieces()[random.below(pieces().size())];
    expect_indexed_walks(text);
  }
  for (const std::string_view frequent_then_rare : {".:-/0", "0.:-/"}) {
    const std::string_view rare = frequent_then_rare.substr(1);
    for (const std::size_t count : {4095, 4096, 4097}) {
      std::string text;
      for (std::size_t k = 0; k < count; ++k) {
        text += frequent_then_rare.front();
        if (k % 97 == 0) text += rare[k % rare.size()];
      }
      expect_indexed_walks(text);
      expect_indexed_walks(text.substr(1));
    }
  }
}

// A text so dense in separators that their positions are not kept: the scanners search it
// directly and still find every match.
TEST(PatternScanners, DenseSeparatorsAreSearchedInTheText) {
  std::string text;
  for (int k = 0; k < 6000; ++k) text += k % 7 == 0 ? "10.0.0.1/8 a-b:c.d " : "1.2:3-4/";
  const ScanText scan(text);
  for (const char c : {'.', ':', '-', '/'}) {
    EXPECT_EQ(scan.find(c, 0), text.find(c));
    EXPECT_EQ(scan.find(c, text.size() / 2), text.find(c, text.size() / 2));
  }
  for (const PatternRule* rule : kScannedRules) {
    const Pattern pattern(rule->pattern, rule->hint);
    std::vector<std::pair<std::size_t, std::size_t>> scanned;
    std::vector<std::pair<std::size_t, std::size_t>> expected;
    for_each_scanned_match(pattern, rule->scanner, scan,
                           [&](Span m) { scanned.emplace_back(m.start, m.end); });
    pattern.for_each_match(text, false, [&](const PatternMatch& m) {
      expected.emplace_back(m.whole.start, m.whole.end);
    });
    EXPECT_EQ(scanned, expected) << rule->name;
  }
}

TEST(PatternScanners, AgreeWithTheirPatternsOnRandomTexts) {
  for (const PatternRule* rule : kScannedRules) {
    const Pattern hinted(rule->pattern, rule->hint);
    const Pattern reference(rule->pattern);
    ASSERT_TRUE(reference.ok()) << rule->name;
    Random random(0x5EED0000 + rule->name.size());
    std::size_t matches = 0;
    for (int round = 0; round < 4000; ++round) {
      matches += expect_same_matches(*rule, hinted, reference, random_text(random));
    }
    EXPECT_GT(matches, 200u) << rule->name << ": the texts should exercise its matches";
  }
}

// Texts at the limits of each shortcut: bounds of the label and group runs, the leftmost start
// inside a longer run, greedy tails, separators next to other scripts' digits, the text's ends.
TEST(PatternScanners, AgreeWithTheirPatternsAtTheLimits) {
  const std::string label63(63, 'a');
  const std::string label64(64, 'a');
  const std::vector<std::string> texts = {
      "",
      ".",
      "a.",
      ".a",
      "a.b",
      label63 + ".com",
      label64 + ".com",
      "x." + label63 + "b.c",
      "a-.b",
      "-a.b",
      "a.-b",
      "a.b-",
      "a.b-c-.d",
      label63 + "-" + label63 + ".fr",
      "a..b",
      "u@h.c",
      "@h.c",
      "u@.c",
      "u@h",
      "u@h-.c",
      "u@" + label63 + ".c",
      "u@" + label64 + ".c",
      "a.b@c.d",
      "u@@h.c",
      "1.2.3.4",
      "1.2.3.4.5",
      "1234.5.6.7",
      "1.2.3.4567",
      "1.2.3.",
      "1.2.3.4/32",
      "1.2.3.4/",
      "1.2.3.4/123",
      "1.2.3.4/\xd9\xa3",
      "\xd9\xa1.2.3.4",
      "1.\xd9\xa2.3.4",
      "1.2.3.\xd9\xa4",
      "12\xd9\xa3.4.5.6",
      "\xc3\xa9.1.2.3",
      "1.2.3.4\xc3\xa9",
      "1.2.3.1\xe0\xa5\xa6",
      "12.\xf0\x9d\x9f\x8e.3.4/2\xf0\x9d\x9f\x8f",
      "1.2.3.4/1\xd9\xa3",
      "::",
      ":::",
      "1:2",
      "1:2:3",
      "12345:1:2",
      "1:23456:7",
      "1:2:3:4:5:6:7:8:9",
      "1:2:3:4:5:6:7:8:9/64",
      "::/0",
      "::1/\xd9\xa3",
      "fe80::1/1289",
      "a:b:c/x",
      "aa:bb:cc:dd:ee:ff",
      "aa:bb:cc:dd:ee:f",
      "aaa:bb:cc:dd:ee:ff:00",
      "aa-bb:cc-dd:ee-ff",
      "aa:bb:cc:dd:ee",
      "12345678-1234-1234-1234-123456789abc",
      "012345678-1234-1234-1234-123456789abcd",
      "12345678-1234-1234-1234-123456789ab",
      "1234567-1234-1234-1234-123456789abc-12345678-1234-1234-1234-123456789abc",
      "0612345678",
      "06 12 34 56 78",
      "06.12-34 56.7",
      "06  12 34 56 78",
      "00 12 34 56 78",
      "06 12 34 56 7\xd9\xa3",
      "06 12 34 \xd9\xa3\xd9\xa4 78",
      "006 12 34 56 789",
      "0\xd9\xa1 12 34 56 78",
      "/home/",
      "/home/a",
      "/home//b",
      "/Users/x.y-z_/w",
      "/users/a",
      "//home/a/home/b",
      "/home/\xc3\xa9t\xc3\xa9",
      "a://b",
      "1a://b",
      "-a://b",
      "ab://",
      "ab:// x",
      "https://h\xc3\xa9.fr",
      "https://h\xed\xa0\x80",
      "https://h\xc2\xa0x",
      "https://h\xff",
      "abcdefghijklmnopqrstuv://x",
      "abcdefghijklmnopqrstu://x",
      "a:/b://c",
      "x://y://z",
      "hTTps+x.y-z://u:p@h:1/p"};
  for (const PatternRule* rule : kScannedRules) {
    const Pattern hinted(rule->pattern, rule->hint);
    const Pattern reference(rule->pattern);
    for (const std::string& text : texts) expect_same_matches(*rule, hinted, reference, text);
  }
}

}  // namespace
}  // namespace tavel
