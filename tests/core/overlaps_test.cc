/*
 * Tests the overlap step: detector_priority reading a label's prefix, compare_candidates ordering
 * two candidates, resolve_overlaps keeping a set of non-overlapping candidates in start order,
 * filter_candidates dropping some kinds and allowed values, and resolve_and_filter doing both at
 * once. Fixed tables pin each rule. Randomised lists are checked against naive_resolve, a
 * quadratic reference that sorts with compare_candidates, keeps each candidate that overlaps
 * nothing already kept, and returns the kept ones by start. Candidates only view their labels, so
 * labels built at run time go through keep.
 */
#include "overlaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tavel/config.h"

namespace tavel {
namespace {

// Shows that a NaN confidence ties with any other confidence, leaving the start to decide.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Candidates only view their labels: those built at run time are kept for the whole program.
std::string_view keep(std::string label) {
  // A deque never moves its elements on emplace_back and this one is never cleared, so every
  // returned view stays valid until the program ends.
  static std::deque<std::string> kept;  // its elements never move
  return kept.emplace_back(std::move(label));
}

Candidate make(std::string_view detector, EntityKind kind, std::uint64_t start, std::uint64_t end,
               float confidence) {
  return Candidate{detector, std::move(kind), start, end, confidence};
}

// The detectors are unique in every test list, so they name the candidates.
std::vector<std::string> detectors_of(const std::vector<Candidate>& candidates) {
  std::vector<std::string> names;
  for (const Candidate& c : candidates) {
    // Appending the half-open span shows where a kept candidate lies when two lists differ.
    names.push_back(std::string(c.detector) + "[" + std::to_string(c.start) + "," +
                    std::to_string(c.end) + ")");
  }
  return names;
}

// Uniform picks in [0, size) from one seeded generator.
class Picker {
 public:
  explicit Picker(std::mt19937::result_type seed) : rng_(seed) {}
  // size must be at least 1, since the distribution's upper bound is size - 1.
  std::uint64_t operator()(std::uint64_t size) {
    return std::uniform_int_distribution<std::uint64_t>(0, size - 1)(rng_);
  }

 private:
  std::mt19937 rng_;
};

// The obvious quadratic resolver, against which the map-based one is checked.
std::vector<Candidate> naive_resolve(std::vector<Candidate> candidates) {
  // Empty or reversed spans go first, whatever their priority.
  std::erase_if(candidates, [](const Candidate& c) { return c.end <= c.start; });
  // stable_sort keeps equal candidates in input order, so the first of a tie is tried first and
  // wins.
  std::stable_sort(candidates.begin(), candidates.end(), compare_candidates);
  std::vector<Candidate> kept;
  for (const Candidate& c : candidates) {
    const bool conflicts = std::any_of(kept.begin(), kept.end(), [&](const Candidate& k) {
      // The overlap test is half-open: [0,5) and [5,9) touch without conflicting.
      return k.start < c.end && c.start < k.end;
    });
    if (!conflicts) kept.push_back(c);
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const Candidate& a, const Candidate& b) { return a.start < b.start; });
  return kept;
}

// Only the exact, case-sensitive text before the first colon counts, with no trimming. manual
// gives 4, dictionary 3, and regex, secret, structured and entropy 2. Anything else, the empty
// label included, gives 1.
TEST(DetectorPriority, ReadsTheTextBeforeTheFirstColon) {
  const struct {
    std::string_view label;
    int priority;
  } cases[] = {
      {"manual", 4},
      {"manual:x", 4},
      {"dictionary", 3},
      {"dictionary:a:b", 3},
      {"regex:ipv4", 2},
      {"regex", 2},
      {"secret:aws-key", 2},
      {"structured:password", 2},
      {"entropy", 2},
      {"ollama:llama3", 1},
      {"", 1},
      {"Manual", 1},
      {"regexp:ipv4", 1},
      {":manual", 1},
      {"manual ", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(detector_priority(c.label), c.priority) << c.label;
}

// Length is compared first, so a 6-byte ollama span beats a 5-byte manual span despite lower
// priority and confidence. Then come priority, higher confidence and smaller start. NaN compares
// as a tie on either side, letting the start settle it. Among the kinds shown, IPV4 and MAC come
// before secrets and secrets before PASSWORD. Secret names compare as bytes, with a prefix first.
TEST(CompareCandidates, DecidesByLengthPriorityConfidenceStartKind) {
  const struct {
    const char* why;
    Candidate first;
    Candidate second;
  } cases[] = {
      {"longer span", make("ollama", KindTag::kPerson, 10, 16, 0.1f),
       make("manual", KindTag::kIpv4, 0, 5, 1.0f)},
      {"manual over dictionary", make("manual", KindTag::kProject, 4, 9, 0.1f),
       make("dictionary", KindTag::kIpv4, 0, 5, 1.0f)},
      {"deterministic over contextual", make("entropy", KindTag::kHighEntropy, 4, 9, 0.1f),
       make("ollama:m", KindTag::kIpv4, 0, 5, 1.0f)},
      {"higher confidence", make("regex:ipv4", KindTag::kPassword, 4, 9, 0.9f),
       make("secret:x", KindTag::kIpv4, 0, 5, 0.8f)},
      {"NaN ties on confidence, start decides", make("regex:ipv4", KindTag::kPassword, 0, 5, kNaN),
       make("regex:ipv4", KindTag::kIpv4, 4, 9, 0.9f)},
      {"NaN on the other side", make("regex:ipv4", KindTag::kPassword, 0, 5, 0.1f),
       make("regex:ipv4", KindTag::kIpv4, 4, 9, kNaN)},
      {"smaller start", make("secret:x", KindTag::kUuid, 0, 5, 0.5f),
       make("regex:ipv4", KindTag::kIpv4, 4, 9, 0.5f)},
      {"IPV4 before a secret", make("regex:ipv4", KindTag::kIpv4, 0, 5, 0.5f),
       make("secret:x", EntityKind::secret("A"), 0, 5, 0.5f)},
      {"secret names by bytes", make("secret:x", EntityKind::secret("A"), 0, 5, 0.5f),
       make("secret:x", EntityKind::secret("B"), 0, 5, 0.5f)},
      {"name prefix first", make("secret:x", EntityKind::secret("AWS"), 0, 5, 0.5f),
       make("secret:x", EntityKind::secret("AWS_KEY"), 0, 5, 0.5f)},
      {"MAC before a secret", make("regex:mac", KindTag::kMac, 0, 5, 0.5f),
       make("secret:x", EntityKind::secret("A"), 0, 5, 0.5f)},
      {"secret before PASSWORD", make("secret:x", EntityKind::secret("Z"), 0, 5, 0.5f),
       make("structured:p", KindTag::kPassword, 0, 5, 0.5f)},
  };
  for (const auto& c : cases) {
    // Each pair must be strictly ordered: first before second, never the reverse.
    EXPECT_TRUE(compare_candidates(c.first, c.second)) << c.why;
    EXPECT_FALSE(compare_candidates(c.second, c.first)) << c.why;
  }
}

// The text after the colon is ignored and every unknown prefix ties at priority 1, while NaN ties
// with 0.2. Neither candidate precedes the other, so input order is what separates them.
TEST(CompareCandidates, EqualWhenOnlyLabelsAfterTheColonDiffer) {
  const struct {
    Candidate a;
    Candidate b;
  } cases[] = {
      {make("regex:ipv4", KindTag::kIpv4, 0, 5, 0.5f),
       make("secret:y", KindTag::kIpv4, 0, 5, 0.5f)},
      {make("ollama:a", KindTag::kIpv4, 3, 8, kNaN), make("x", KindTag::kIpv4, 3, 8, 0.2f)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(compare_candidates(c.a, c.b)) << c.a.detector;
    EXPECT_FALSE(compare_candidates(c.b, c.a)) << c.b.detector;
  }
}

// Length beats priority, so a 3-byte manual mark loses to an 8-byte domain. In the straddle case
// the length-4 spans sort a and b (0.9) before c (0.5). a and b are kept, c overlaps both and is
// dropped, and d [4,6) fits the gap between them.
TEST(ResolveOverlaps, Conflicts) {
  const struct {
    const char* why;
    std::vector<Candidate> input;
    std::vector<std::string> kept;
  } cases[] = {
      {"same span, higher confidence wins",
       {make("regex:ipv4", KindTag::kIpv4, 0, 7, 0.8f),
        make("secret:s", EntityKind::secret("S"), 0, 7, 0.9f)},
       {"secret:s[0,7)"}},
      {"same span, equal confidence: IPV4 before a secret",
       {make("secret:s", EntityKind::secret("S"), 0, 7, 0.9f),
        make("regex:ipv4", KindTag::kIpv4, 0, 7, 0.9f)},
       {"regex:ipv4[0,7)"}},
      {"manual beats dictionary",
       {make("dictionary", KindTag::kProject, 2, 6, 1.0f),
        make("manual", KindTag::kPerson, 2, 6, 1.0f)},
       {"manual[2,6)"}},
      {"a shorter manual mark loses",
       {make("manual", KindTag::kPerson, 3, 6, 1.0f),
        make("regex:domain", KindTag::kDomain, 0, 8, 0.5f)},
       {"regex:domain[0,8)"}},
      {"touching spans both stay",
       {make("regex:b", KindTag::kIpv4, 5, 9, 0.5f), make("regex:a", KindTag::kIpv4, 0, 5, 0.5f)},
       {"regex:a[0,5)", "regex:b[5,9)"}},
      {"overlap, higher confidence",
       {make("regex:a", KindTag::kIpv4, 0, 5, 0.5f), make("regex:b", KindTag::kIpv4, 4, 9, 0.6f)},
       {"regex:b[4,9)"}},
      {"overlap, equal confidence: leftmost",
       {make("regex:b", KindTag::kIpv4, 4, 9, 0.5f), make("regex:a", KindTag::kIpv4, 0, 5, 0.5f)},
       {"regex:a[0,5)"}},
      {"NaN: start decides",
       {make("regex:b", KindTag::kIpv4, 4, 9, 0.9f), make("regex:a", KindTag::kIpv4, 0, 5, kNaN)},
       {"regex:a[0,5)"}},
      {"empty spans vanish whatever their priority",
       {make("manual", KindTag::kPerson, 3, 3, 1.0f), make("manual", KindTag::kPerson, 9, 2, 1.0f),
        make("ollama:m", KindTag::kPerson, 1, 4, 0.1f)},
       {"ollama:m[1,4)"}},
      {"contextual never beats deterministic of the same length",
       {make("ollama:m", KindTag::kPerson, 0, 6, 1.0f),
        make("entropy", KindTag::kHighEntropy, 2, 8, 0.1f)},
       {"entropy[2,8)"}},
      {"a kept span blocks one that straddles it and its neighbour",
       {make("regex:a", KindTag::kIpv4, 0, 4, 0.9f), make("regex:b", KindTag::kIpv4, 6, 10, 0.9f),
        make("regex:c", KindTag::kIpv4, 3, 7, 0.5f), make("regex:d", KindTag::kIpv4, 4, 6, 0.5f)},
       {"regex:a[0,4)", "regex:d[4,6)", "regex:b[6,10)"}},
      {"nested inside a kept span",
       {make("regex:inner", KindTag::kIpv4, 3, 5, 1.0f),
        make("regex:outer", KindTag::kIpv4, 0, 10, 0.1f)},
       {"regex:outer[0,10)"}},
      {"empty list", {}, {}},
  };
  for (const auto& c : cases) {
    // Kept candidates come back in start order, such as a, d, b above.
    EXPECT_EQ(detectors_of(resolve_overlaps(c.input)), c.kept) << c.why;
  }
}

// Among equal candidates the first in input order wins, on both sides of the insertion limit.
// The priority is read once per stretch of candidates viewing the same label text: views that
// share their first byte but not their length, and an empty view, still get their own.
TEST(ResolveOverlaps, PriorityFollowsEachLabelsOwnText) {
  constexpr std::string_view kBuffer = "regexp";
  // regex views the first five bytes of the same buffer, so both views share their data and first
  // byte but differ in length. "regexp" has priority 1 and "regex" has 2, so regex wins in either
  // order. The empty label ties at 1 with ollama:m and wins by coming first; it prints as "[0,5)".
  const std::string_view regex = kBuffer.substr(0, 5);
  const struct {
    std::vector<Candidate> input;
    std::string winner;
  } cases[] = {
      {{make(kBuffer, KindTag::kIpv4, 0, 5, 0.5f), make(regex, KindTag::kIpv4, 0, 5, 0.5f)},
       "regex[0,5)"},
      {{make(regex, KindTag::kIpv4, 0, 5, 0.5f), make(kBuffer, KindTag::kIpv4, 0, 5, 0.5f)},
       "regex[0,5)"},
      {{make({}, KindTag::kIpv4, 0, 5, 0.5f), make("ollama:m", KindTag::kIpv4, 0, 5, 0.5f)},
       "[0,5)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detectors_of(resolve_overlaps(c.input)), std::vector<std::string>{c.winner});
    // An empty allowlist and an IPV4 kind let the filter remove nothing, so the combined pass must
    // pick the same winner.
    EXPECT_EQ(detectors_of(resolve_and_filter(c.input, "0123456789", Allowlist{})),
              std::vector<std::string>{c.winner});
  }
}

TEST(ResolveOverlaps, TiesKeepInputOrder) {
  // Trace: left [0,10) and right [15,30) are longer than the tied [10,15) spans, so they sort
  // first. The tied spans only touch them, so regex:0, first in input, is kept and blocks the
  // other n - 1.
  for (int n : {2, 20, 21, 64}) {
    std::vector<Candidate> input;
    for (int i = 0; i < n; ++i) {
      // keep stores each built label so the candidate's view outlives the temporary string.
      input.push_back(make(keep("regex:" + std::to_string(i)), KindTag::kIpv4, 10, 15, 0.5f));
    }
    // A weaker span on each side that only the tie winner does not block.
    input.push_back(make("regex:left", KindTag::kIpv4, 0, 10, 0.1f));
    input.push_back(make("regex:right", KindTag::kIpv4, 15, 30, 0.1f));
    EXPECT_EQ(
        detectors_of(resolve_overlaps(input)),
        (std::vector<std::string>{"regex:left[0,10)", "regex:0[10,15)", "regex:right[15,30)"}))
        << n;
  }
}

TEST(ResolveOverlaps, MatchesTheQuadraticResolverOnRandomLists) {
  // A fixed seed makes a failing trial number reproducible.
  std::mt19937 rng(20240611);
  const std::array<std::string_view, 7> detectors = {"manual",     "dictionary", "regex", "secret",
                                                     "structured", "entropy",    "ollama"};
  const std::array<EntityKind, 5> kinds = {KindTag::kIpv4, KindTag::kDomain,
                                           EntityKind::secret("A"), EntityKind::secret("AB"),
                                           KindTag::kPassword};
  const std::array<float, 4> confidences = {0.5f, 0.7f, 0.9f, 1.0f};
  auto pick = [&](std::size_t size) {
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(rng);
  };

  for (int trial = 0; trial < 4000; ++trial) {
    // n is trial % 64 except where trial % 2000 is 1900 or more, which gives 300 to 306. For
    // example, trial 1905 gives 300 + 1905 % 7 = 301.
    const std::size_t n = trial % 2000 < 1900 ? trial % 64 : 300 + trial % 7;
    // A text short enough to force conflicts, then (from trial 2000) long enough to leave many
    // candidates alone and others in small overlapping groups.
    const std::uint64_t width = trial < 2000 ? 8 + n : 8 + 6 * n;
    std::vector<Candidate> input;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t start = pick(width);
      // Ends run 0 to 8 bytes past the start, and one pick in ten pulls the end back by 4, so
      // empty and reversed spans appear as well.
      const std::uint64_t end = start + pick(9) - (pick(10) == 0 ? 4 : 0);
      // The index suffix keeps every label in the list unique.
      input.push_back(
          make(keep(std::string(detectors[pick(detectors.size())]) + ":" + std::to_string(i)),
               kinds[pick(kinds.size())], start, end, confidences[pick(confidences.size())]));
    }
    ASSERT_EQ(detectors_of(resolve_overlaps(input)), detectors_of(naive_resolve(input)))
        << "trial " << trial;
  }
}

// Lists shaped like the detectors' output: several runs, each in text order, whose spans pile up
// in groups of every size around the point where a group stops checking kept spans one by one.
TEST(ResolveOverlaps, MatchesTheQuadraticResolverOnRunsOfSortedLists) {
  Picker pick(20261214);
  const std::array<std::string_view, 4> detectors = {"regex", "secret", "entropy", "dictionary"};
  for (int trial = 0; trial < 600; ++trial) {
    const std::uint64_t pile = 1 + trial % 40;  // candidates sharing one stretch of text
    std::vector<Candidate> input;
    // One to six runs, each with its own label prefix.
    const std::size_t runs = 1 + pick(6);
    for (std::size_t run = 0; run < runs; ++run) {
      const std::string label =
          std::string(detectors[pick(detectors.size())]) + ":" + std::to_string(run) + ".";
      std::uint64_t at = pick(20);
      // Up to 3 * pile - 1 candidates per run, so small and large groups both occur.
      const std::size_t count = pick(3 * pile);
      for (std::size_t i = 0; i < count; ++i) {
        at += pick(4) == 0 ? 40 + pick(60) : pick(3);  // now and then past the current pile
        // Spans are 1 to 12 bytes long, and starts never decrease within a run, so each run is in
        // text order.
        const std::uint64_t end = at + 1 + pick(12);
        // Confidences are 0.5 to 0.8 in steps of 0.1; with only four values, ties on confidence
        // are common.
        input.push_back(make(keep(label + std::to_string(i)), KindTag::kIpv4, at, end,
                             0.5f + 0.1f * static_cast<float>(pick(4))));
      }
    }
    ASSERT_EQ(detectors_of(resolve_overlaps(input)), detectors_of(naive_resolve(input)))
        << "trial " << trial;
  }
}

// resolve_and_filter is the two steps in one pass. The pipeline skips the second round when
// nothing was added, which relies on both steps leaving a resolved and filtered list as it is, NaN
// confidences included.
TEST(ResolveAndFilter, IsBothStepsAndLeavesASettledListAsItIs) {
  Picker pick(7);
  // Every slice reads as a run of 'x', so a span counts as allowed exactly when it is 3 bytes
  // long.
  const std::string text(400, 'x');
  const std::array<EntityKind, 4> kinds = {KindTag::kIpv4, KindTag::kUrl, KindTag::kPassword,
                                           KindTag::kDomain};
  const std::array<float, 3> confidences = {0.5f, 0.9f, kNaN};
  Allowlist allowlist;
  allowlist.exact.insert("xxx");  // some spans stay in clear
  for (int trial = 0; trial < 500; ++trial) {
    std::vector<Candidate> input;
    for (std::size_t i = 0, n = pick(60); i < n; ++i) {
      // Starts below 380 plus at most 11 bytes keep every span inside the 400-byte text;
      // zero-length spans occur.
      const std::uint64_t start = pick(380);
      input.push_back(make(keep("regex:" + std::to_string(i)), kinds[pick(kinds.size())], start,
                           start + pick(12), confidences[pick(confidences.size())]));
    }
    // settled is the two steps run separately. The combined pass must reproduce it, and each step
    // run again on it must leave it unchanged.
    const std::vector<Candidate> settled =
        filter_candidates(resolve_overlaps(input), text, allowlist);
    ASSERT_EQ(detectors_of(resolve_and_filter(input, text, allowlist)), detectors_of(settled))
        << trial;
    ASSERT_EQ(detectors_of(resolve_overlaps(settled)), detectors_of(settled)) << trial;
    ASSERT_EQ(detectors_of(filter_candidates(settled, text, allowlist)), detectors_of(settled))
        << trial;
  }
}

TEST(FilterCandidates, DropsUrlsAndAllowedValues) {
  const std::string text = "see example.com or corp.internal at https://x.fr; héhé";
  // e_acute is the byte offset of the first é, so e_acute + 1 is its second byte and a span from
  // there splits the character.
  const std::uint64_t e_acute = text.find("é");
  const std::vector<Candidate> input = {
      make("regex:domain", KindTag::kDomain, 4, 15, 0.9f),               // example.com
      make("regex:url", KindTag::kUrl, 35, 49, 0.9f),                    // never substituted
      make("regex:domain", KindTag::kDomain, 19, 32, 0.9f),              // corp.internal
      make("structured:c", KindTag::kConnectionString, 0, 3, 0.9f),      // never substituted
      make("manual", KindTag::kPerson, e_acute + 1, e_acute + 3, 1.0f),  // inside "é"
      make("manual", KindTag::kPerson, 40, 900, 1.0f),                   // beyond the text
  };
  const Allowlist defaults = default_allowlist();
  // The default allowlist drops example.com, and the URL and connection-string kinds are removed.
  // The span starting inside é and the one running past the text's end stay.
  EXPECT_EQ(detectors_of(filter_candidates(input, text, defaults)),
            (std::vector<std::string>{
                "regex:domain[19,32)",
                "manual[" + std::to_string(e_acute + 1) + "," + std::to_string(e_acute + 3) + ")",
                "manual[40,900)"}));

  // Spans that are no valid slice read as the empty text, which an empty exclusion allows.
  Allowlist with_empty = defaults;
  with_empty.exact.insert("");
  // Both manual spans now read as "" and are allowed, which leaves only corp.internal.
  EXPECT_EQ(detectors_of(filter_candidates(input, text, with_empty)),
            (std::vector<std::string>{"regex:domain[19,32)"}));
}

}  // namespace
}  // namespace tavel
