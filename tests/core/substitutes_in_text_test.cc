#include "substitutes_in_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render.h"

namespace tavel {
namespace {

struct Value {
  std::string text;
  EntityKind kind;
};

// Values of every kind, their tails (CIDR prefixes, leading labels, local parts) of several
// lengths; some lead with what a pseudonym holds.
const std::vector<Value>& value_pool() {
  static const std::vector<Value> pool = {
      {"10.1.2.3", KindTag::kIpv4},
      {"10.1.2.4", KindTag::kIpv4},
      {"10.9.9.9", KindTag::kIpv4},
      {"172.16.0.1", KindTag::kIpv4},
      {"10.01.2.3", KindTag::kIpv4},  // unparsable: a placeholder
      {"10.1.2.0/24", KindTag::kCidr},
      {"10.7.0.0/8", KindTag::kCidr},
      {"10.1.2.128/abc", KindTag::kCidr},
      {"2a01:e0a:1:2::/64", KindTag::kCidr},
      {"2a01:e0a:1:2::5", KindTag::kIpv6},
      {"fe80::1", KindTag::kIpv6},
      {"2a01:e0a:1:2::6", KindTag::kIpv6},
      {"corp.fr", KindTag::kDomain},
      {"www.corp.fr", KindTag::kDomain},
      {"a.b.corp.fr", KindTag::kDomain},
      {"db.acme.co.uk", KindTag::kDomain},
      {"domain1.example.corp.com", KindTag::kDomain},
      {"jean@corp.fr", KindTag::kEmail},
      {"marie@mail.corp.fr", KindTag::kEmail},
      {"x@acme.io", KindTag::kEmail},
      {"AA:BB:CC:DD:EE:FF", KindTag::kMac},
      {"3c:22:fb:12:34:56", KindTag::kMac},
      {"0b8a6c2e-1f3d-4a5b-9c7d-2e4f6a8b0c1d", KindTag::kUuid},
      {"123e4567-e89b-12d3-a456-426614174000", KindTag::kUuid},
      {"/home/alice", KindTag::kPathUser},
      {"/home/bob", KindTag::kPathUser},
      {"06 12 34 56 78", KindTag::kPhone},
      {"01.23.45.67.89", KindTag::kPhone},
      {"01-23-45-67-89", KindTag::kPhone},
      {"0612345678", KindTag::kPhone},
      {"+33 6 12 34 56 78", KindTag::kPhone},
      {"+33 1 23 45 67 89", KindTag::kPhone},
      {"hunter2", KindTag::kPassword},
      {"alice", KindTag::kPerson},
      {"db01", KindTag::kHostname},
      {"AKIAFAKE", EntityKind::secret("AWS")},
      {"odd-secret", EntityKind::secret("A>B_1")},
      {"other-odd", EntityKind::secret("C<D")},
      {"zQ8kT3vW", KindTag::kHighEntropy},
      {"https://x.test/a", KindTag::kUrl},
  };
  return pool;
}

// Starting counters that reach the later pools: 198.18.x networks, two-byte MACs, phone suffixes
// of five digits and the next ranges, long numbers.
void set_random_counters(SessionMapping& mapping, std::mt19937& rng) {
  const auto pick = [&](std::initializer_list<std::uint64_t> choices) {
    return *(choices.begin() +
             std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(rng));
  };
  mapping.counters["__ipv4_network"] = pick({0, 2, 258, 514});
  mapping.counters["__ipv6_prefix"] = pick({0, 9, 0xfff0});
  mapping.counters["__domain"] = pick({0, 9, 99});
  mapping.counters["__email_local"] = pick({0, 9, 12345});
  mapping.counters["MAC"] = pick({0, 254, 300});
  mapping.counters["UUID"] = pick({0, 15, 0xfffffff});
  mapping.counters["PATH_USER"] = pick({0, 9, 99});
  mapping.counters["PHONE"] = pick({0, 9998, 19999, 29999});
  for (const char* label : {"PASSWORD", "PERSON", "HOSTNAME", "IPV4", "CIDR"}) {
    mapping.counters[label] = pick({0, 9, 99});
  }
}

// A text for one rendering: values (the candidates) among what their substitutes would be, whole,
// cut, glued into longer words or with a byte changed, and filler made of the same pieces.
struct Sample {
  std::string text;
  std::vector<Candidate> candidates;
};

class SampleMaker {
 public:
  explicit SampleMaker(std::uint32_t seed) : rng_(seed) {}

  std::mt19937& rng() { return rng_; }
  std::size_t below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng_);
  }

  std::vector<Value> values() {
    std::vector<Value> chosen;
    for (std::size_t n = 1 + below(12); n > 0; --n)
      chosen.push_back(value_pool()[below(value_pool().size())]);
    return chosen;
  }

  // `likely`: what the values' substitutes would be, from a rendering of them alone.
  Sample sample(const std::vector<Value>& values, const std::vector<std::string>& likely) {
    Sample sample;
    for (const Value& value : values) {
      for (std::size_t n = below(3); n > 0; --n) sample.text += noise(likely);
      sample.text += separator();
      sample.candidates.push_back(
          {"manual", value.kind, sample.text.size(), sample.text.size() + value.text.size(), 1.0f});
      sample.text += value.text;
      sample.text += separator();
    }
    for (std::size_t n = below(3); n > 0; --n) sample.text += noise(likely);
    return sample;
  }

 private:
  std::string separator() {
    static const char* const kSeparators[] = {" ", "\n", "", "x", ".", "1", "@", "<", "-"};
    return kSeparators[below(std::size(kSeparators))];
  }

  std::string noise(const std::vector<std::string>& likely) {
    static const char* const kFiller[] = {
        "192.0.2.",    "198.18.0.", "2001:db8:", "::",  "domain",    ".example", "user",
        "@",           "<",         ">",         "_1>", "06 39 98 ", "+33",      "00:",
        "-4000-8000-", "0",         "1",         "9",   " "};
    if (likely.empty() || below(3) == 0) return kFiller[below(std::size(kFiller))];
    std::string piece = likely[below(likely.size())];
    switch (below(6)) {
      case 0:
        return piece;
      case 1:
        return "1" + piece;
      case 2:
        return piece + "0";
      case 3:
        piece.pop_back();
        return piece;
      case 4:
        if (piece.size() > 2) piece[1 + below(piece.size() - 2)] ^= 1;
        return piece;
      default:
        return "x" + piece + "x";
    }
  }

  std::mt19937 rng_;
};

// The substitutes a rendering of the values alone gives, from the same starting counters and
// from a phone counter one or two counts further on, where a phone value's fallback to a
// placeholder moves it (across a range's end, into the next range).
std::vector<std::string> likely_substitutes(const SessionMapping& start,
                                            const std::vector<Value>& values) {
  std::vector<std::string> substitutes;
  for (const std::uint64_t skipped : {0, 1, 2}) {
    SessionMapping mapping;
    mapping.counters = start.counters;
    mapping.counters["PHONE"] += skipped;
    std::string text;
    std::vector<Candidate> candidates;
    for (const Value& value : values) {
      candidates.push_back({"manual", value.kind, text.size(), text.size() + value.text.size(), 1});
      text += value.text + ' ';
    }
    render_substitutes(mapping, text, candidates, [](auto) { return false; });
    for (const auto& entry : mapping.reverse_table) substitutes.emplace_back(entry.first);
  }
  // Placeholders a collision would fall back to.
  for (const char* placeholder : {"<IPV4_1>", "<PERSON_1>", "<PERSON_10>", "<REDACTED_PASSWORD_1>",
                                  "<REDACTED_SECRET_A>B_1_1>", "<REDACTED_SECRET_C<D_1>"}) {
    substitutes.emplace_back(placeholder);
  }
  const std::uint64_t phone = start.counters.find(std::string_view("PHONE"))->second;
  for (std::uint64_t n = phone + 1; n <= phone + 3; ++n) {
    substitutes.push_back("<PHONE_" + std::to_string(n) + ">");
  }
  return substitutes;
}

// A session's counters set at random, and a text for its next rendering.
Sample next_sample(SampleMaker& maker, SessionMapping& mapping) {
  set_random_counters(mapping, maker.rng());
  const std::vector<Value> values = maker.values();
  return maker.sample(values, likely_substitutes(mapping, values));
}

// Every substitute a rendering asks about is answered exactly as a search of the whole text would
// answer, over texts full of what the substitutes would be.
TEST(SubstitutesInText, AnswersEveryQuestionOfARenderingAsASearchOfTheTextWould) {
  SampleMaker maker(20240);
  std::size_t standing = 0;
  std::size_t asked = 0;
  for (int round = 0; round < 3000; ++round) {
    SessionMapping mapping;
    const Sample sample = next_sample(maker, mapping);
    SubstitutesInText in_text(sample.text, sample.candidates, mapping);
    render_substitutes(mapping, sample.text, sample.candidates, [&](std::string_view substitute) {
      const bool searched = sample.text.find(substitute) != std::string::npos;
      EXPECT_EQ(in_text.holds(substitute), searched) << substitute << " in: " << sample.text;
      ++asked;
      standing += searched;
      return searched;
    });
    if (::testing::Test::HasFailure()) break;
  }
  // Both answers came up often.
  EXPECT_GT(standing, 1000u);
  EXPECT_GT(asked - standing, 10000u);
}

// A phone pseudonym that stands in the text falls back to a placeholder, which takes a count of
// the phone counter: the next phone value draws from further on, here from the next range, whose
// pseudonym in the text must be found all the same.
TEST(SubstitutesInText, PhonePseudonymPushedIntoTheNextRangeByAPlaceholderIsNotOneInTheText) {
  SessionMapping mapping;
  mapping.counters["PHONE"] = 9998;
  const std::string text =
      "A: 06 11 11 11 11 B: 06 22 22 22 22 note 06 39 98 99 99 and 07 00 97 00 01";
  const std::vector<Candidate> candidates = {{"regex:phone", KindTag::kPhone, 3, 17, 1.0f},
                                             {"regex:phone", KindTag::kPhone, 21, 35, 1.0f}};
  EXPECT_EQ(render_substitutes(mapping, text, candidates).text,
            "A: <PHONE_10000> B: <PHONE_10002> note 06 39 98 99 99 and 07 00 97 00 01");
}

// A phone pseudonym cut short by the end of the text does not stand in it, and the look around a
// place of its range reads nothing past the text (held here in a buffer of its exact length).
TEST(SubstitutesInText, PhonePseudonymCutByTheEndOfTheTextIsNotReadPastIt) {
  const std::vector<Candidate> candidates = {{"regex:phone", KindTag::kPhone, 0, 14, 1.0f}};
  for (const std::string_view pseudonym :
       {"06 39 98 00 01", "06.39.98.00.01", "0639980001", "+33639980001"}) {
    for (std::size_t length = 1; length <= pseudonym.size(); ++length) {
      const std::string text = "06 12 34 56 78 " + std::string(pseudonym.substr(0, length));
      const auto exact = std::make_unique<char[]>(text.size());
      std::copy(text.begin(), text.end(), exact.get());
      SubstitutesInText in_text(std::string_view(exact.get(), text.size()), candidates,
                                SessionMapping());
      EXPECT_EQ(in_text.holds(pseudonym), length == pseudonym.size()) << text;
    }
  }
}

// The text is read a block at a time (a power of two of at least 64 KiB): a substitute across a
// block's end is found all the same.
TEST(SubstitutesInText, FindsSubstitutesAcrossTheBlocksTheTextIsReadIn) {
  const std::vector<Candidate> candidates = {{"manual", KindTag::kPerson, 0, 5, 1.0f},
                                             {"manual", KindTag::kIpv4, 6, 14, 1.0f}};
  std::vector<std::size_t> places;
  for (std::size_t end = std::size_t{1} << 16; end <= std::size_t{1} << 20; end *= 2) {
    for (std::size_t at = end - 12; at <= end + 2; ++at) places.push_back(at);
  }
  for (const std::size_t at : places) {
    for (const std::string_view substitute : {"<PERSON_1>", "192.0.2.10"}) {
      std::string text = "alice 10.1.2.3 ";
      text.resize(at, 'z');
      text += substitute;
      text.append(20, 'z');
      SubstitutesInText in_text(text, candidates, SessionMapping());
      EXPECT_TRUE(in_text.holds(substitute)) << substitute << " at " << at;
    }
  }
}

// On texts where no substitute of a plain rendering stands, the rendering is the plain one:
// the same output, segments, counters and tables.
TEST(SubstitutesInText, RenderingIsThePlainOneWhenNoSubstituteStandsInTheText) {
  SampleMaker maker(77);
  std::size_t compared = 0;
  std::size_t differing = 0;
  for (int round = 0; round < 3000; ++round) {
    SessionMapping plain;
    const Sample sample = next_sample(maker, plain);
    SessionMapping checked;
    checked.counters = plain.counters;
    const RenderedText plain_text =
        render_substitutes(plain, sample.text, sample.candidates, [](auto) { return false; });
    bool collides = false;
    for (const auto& [substitute, original] : plain.reverse_table) {
      collides =
          collides || (substitute != original && sample.text.find(substitute) != std::string::npos);
    }
    const RenderedText checked_text = render_substitutes(checked, sample.text, sample.candidates);
    if (collides) {
      differing += checked_text.text != plain_text.text;
      continue;
    }
    ++compared;
    ASSERT_EQ(checked_text.text, plain_text.text) << sample.text;
    ASSERT_EQ(checked_text.segments, plain_text.segments) << sample.text;
    ASSERT_EQ(checked.counters, plain.counters) << sample.text;
    ASSERT_EQ(checked.reverse_table.size(), plain.reverse_table.size()) << sample.text;
    for (const auto& [substitute, original] : plain.reverse_table) {
      const auto found = checked.reverse_table.find(substitute);
      ASSERT_TRUE(found && found->second == original) << substitute << " in: " << sample.text;
    }
  }
  EXPECT_GT(compared, 500u);
  EXPECT_GT(differing, 500u);
}

}  // namespace
}  // namespace tavel
