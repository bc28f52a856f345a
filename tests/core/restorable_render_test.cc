#include "restorable_render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tavel {
namespace {

// A text with its values marked as candidates.
struct Marked {
  std::string text;
  std::vector<Candidate> candidates;

  Marked& plain(std::string_view piece) {
    text += piece;
    return *this;
  }
  Marked& value(std::string_view piece, EntityKind kind) {
    candidates.push_back({"manual", kind, text.size(), text.size() + piece.size(), 1});
    text += piece;
    return *this;
  }
};

// What restore makes of the output, in the session that rendered it.
std::string restored(SessionMapping& mapping, std::string_view output) {
  mapping.substitute_trie.update(mapping.reverse_table);
  std::string text;
  mapping.substitute_trie.restore(mapping.reverse_table, output, text);
  return text;
}

// The user's text, or a substitute next to it, spells another substitute across an edge: the
// plain rendering does not come back, the restorable one does.
TEST(RenderRestorable, SubstitutesSpelledAcrossTheEdgesOfOthersAreGivenUp) {
  struct Case {
    std::string_view name;
    Marked marked;
    std::string_view output;
  };
  const Case cases[] = {
      {"the user's user1@ before a domain pseudonym spells an e-mail pseudonym",
       Marked()
           .plain("x@corp.fruser1@")
           .value("domain1.examplecorp.fr", KindTag::kDomain)
           .plain(" y ")
           .value("corp.fruser1@domain1.examplecorp.fr", KindTag::kEmail),
       "x@corp.fruser1@<DOMAIN_1> y user1@domain1.domain1.example"},
      {"the user's @domain1.example continues a path user's pseudonym",
       Marked()
           .plain("/home/")
           .value("bob", KindTag::kPathUser)
           .plain("@domain1.example et ")
           .value("jean@corp.fr", KindTag::kEmail),
       "/home/<PATH_USER_2>@domain1.example et user1@domain1.example"},
      {"two pseudonyms and an @ between them spell a third",
       Marked()
           .value("bob", KindTag::kPathUser)
           .plain("@")
           .value("corp.fr", KindTag::kDomain)
           .plain(" et ")
           .value("jean@corp.fr", KindTag::kEmail),
       "<PATH_USER_2>@<DOMAIN_1> et user1@domain1.example"},
  };
  for (const Case& c : cases) {
    SessionMapping plain;
    const RenderedText before = render_substitutes(plain, c.marked.text, c.marked.candidates);
    EXPECT_NE(restored(plain, before.text), c.marked.text) << c.name;

    SessionMapping mapping;
    const RenderedText rendered = render_restorable(mapping, c.marked.text, c.marked.candidates);
    EXPECT_EQ(rendered.text, c.output) << c.name;
    EXPECT_EQ(restored(mapping, rendered.text), c.marked.text) << c.name;
    // The value keeps its new substitute: rendering again changes nothing.
    EXPECT_EQ(render_substitutes(mapping, c.marked.text, c.marked.candidates).text, c.output)
        << c.name;
  }
}

// Pieces of substitutes and values of every kind, glued with or without separators, rendered in a
// fresh session and, now and then, in one that rendered an earlier text: where restore read the
// plain rendering back, the restorable one is the same, byte for byte, segments and tables
// included; where it did not, the restorable one comes back (in a fresh session).
TEST(RenderRestorable, IsThePlainRenderingWhereRestoreReadItBack) {
  struct Value {
    std::string_view text;
    KindTag kind;
  };
  const Value values[] = {
      {"10.1.2.3", KindTag::kIpv4},
      {"10.1.2.4", KindTag::kIpv4},
      {"10.1.2.0/24", KindTag::kCidr},
      {"2a01:e0a:1:2::5", KindTag::kIpv6},
      {"corp.fr", KindTag::kDomain},
      {"api.corp.fr", KindTag::kDomain},
      {"jean@corp.fr", KindTag::kEmail},
      {"x@mail.corp.fr", KindTag::kEmail},
      {"3c:22:fb:12:34:56", KindTag::kMac},
      {"0b8a6c2e-1f3d-4a5b-9c7d-2e4f6a8b0c1d", KindTag::kUuid},
      {"alice", KindTag::kPathUser},
      {"06 12 34 56 78", KindTag::kPhone},
      {"hunter2", KindTag::kPassword},
      {"db01", KindTag::kHostname},
  };
  const std::string_view pieces[] = {"user1",
                                     "user2@",
                                     "@",
                                     "domain1.",
                                     "domain1.example",
                                     ".example",
                                     "192.0.2.1",
                                     "0",
                                     "1",
                                     "<PERSON_1>",
                                     "<HOSTNAME_",
                                     "2001:db8:1::",
                                     "00:00:5E:00:53:0",
                                     "06 39 98 00 0",
                                     " ",
                                     "-",
                                     ".",
                                     "x",
                                     "é"};
  std::mt19937 rng(2025);
  const auto below = [&](std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng);
  };
  const auto random_text = [&] {
    Marked marked;
    for (std::size_t n = 1 + below(12); n > 0; --n) {
      if (below(2) == 0) {
        const Value& value = values[below(std::size(values))];
        marked.value(value.text, value.kind);
      } else {
        marked.plain(pieces[below(std::size(pieces))]);
      }
    }
    return marked;
  };
  int unchanged = 0;
  int mended = 0;
  for (int round = 0; round < 20000; ++round) {
    SessionMapping plain;
    SessionMapping mapping;
    // An earlier run's substitute that the user writes is restored, whatever the rendering.
    const bool fresh = below(4) != 0;
    if (!fresh) {
      const Marked earlier = random_text();
      render_substitutes(plain, earlier.text, earlier.candidates);
      render_substitutes(mapping, earlier.text, earlier.candidates);
    }
    const Marked marked = random_text();
    const RenderedText before = render_substitutes(plain, marked.text, marked.candidates);
    const RenderedText rendered = render_restorable(mapping, marked.text, marked.candidates);
    if (restored(plain, before.text) == marked.text) {
      ++unchanged;
      ASSERT_EQ(rendered.text, before.text) << marked.text;
      ASSERT_EQ(rendered.segments, before.segments) << marked.text;
      ASSERT_EQ(mapping.forward_table.size(), plain.forward_table.size()) << marked.text;
      ASSERT_EQ(mapping.reverse_table.size(), plain.reverse_table.size()) << marked.text;
      ASSERT_TRUE(mapping.superseded.empty()) << marked.text;
    } else if (fresh) {
      ++mended;
      ASSERT_EQ(restored(mapping, rendered.text), marked.text) << marked.text;
    }
  }
  // Both happened, the plain rendering's faults often enough.
  EXPECT_GT(unchanged, 10000);
  EXPECT_GT(mended, 50);
}

}  // namespace
}  // namespace tavel
