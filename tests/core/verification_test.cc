#include "verification.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "detectors/patterns/patterns.h"

namespace tavel {
namespace {

// A hand-made rendering of before + replaced + after, with `replaced` given `substitute`.
RenderedText render_around(std::string_view before, std::string_view replaced,
                           std::string_view substitute, std::string_view after,
                           std::string& input) {
  input = std::string(before) + std::string(replaced) + std::string(after);
  RenderedText rendered;
  rendered.text = std::string(before) + std::string(substitute) + std::string(after);
  const std::size_t b = before.size();
  const std::size_t r = b + replaced.size();
  const std::size_t s = b + substitute.size();
  rendered.segments = {
      {0, b, 0, b, false}, {b, r, b, s, true}, {r, input.size(), s, rendered.text.size(), false}};
  return rendered;
}

std::vector<std::string> messages(const std::vector<Alert>& alerts) {
  std::vector<std::string> texts;
  for (const Alert& alert : alerts) texts.push_back(alert.message);
  return texts;
}

// The shortcut against the plain search of the whole output.
void expect_same_alerts(const RenderedText& rendered, std::string_view input,
                        const SessionMapping& mapping, const Allowlist& allowlist) {
  const std::vector<VerifiedMatch> matches =
      verified_pattern_matches(detect_patterns(input).candidates);
  EXPECT_EQ(messages(verify_rendered(rendered, matches, mapping, allowlist)),
            messages(verify_output(rendered.text, mapping, allowlist)));
}

// Fragments shaped to stretch the word test: values of every verified kind and their pieces, URL
// parts, the characters the patterns test around a match, white space of every width, other
// scripts' digits and invalid bytes.
const std::vector<std::string_view> kFragments = {"1.2.3.4",
                                                  "10.0.0.1",
                                                  "255.255.255.255",
                                                  "1.2.3",
                                                  ".5",
                                                  "7",
                                                  "::1",
                                                  "fe80::1",
                                                  "2001:db8::1",
                                                  "a:b:c:d:e:f:1:2",
                                                  "user@mail.acme.fr",
                                                  "bob@x.io",
                                                  "@",
                                                  "http://",
                                                  "ftp://u:p@host.acme.fr:80/",
                                                  "https://[2001:db8::7]/x",
                                                  "ab://bob@mail.acme.fr",
                                                  "://",
                                                  "00:11:22:33:44:55",
                                                  "aa-bb-cc-dd-ee-ff",
                                                  "123e4567-e89b-12d3-a456-426614174000",
                                                  "deadbeef",
                                                  "-",
                                                  ".",
                                                  ":",
                                                  "/",
                                                  "_",
                                                  "%",
                                                  "+",
                                                  "<",
                                                  ">",
                                                  "\"",
                                                  "#",
                                                  "?",
                                                  "a",
                                                  "Z",
                                                  "9",
                                                  "\xD9\xA3",
                                                  "\xE0\xA5\xA9",
                                                  "\xEF\xBC\x91",
                                                  "\xC2\xA0",
                                                  "\xE3\x80\x80",
                                                  "\xE2\x80\xA8",
                                                  "\xE2\x80\x8A",
                                                  "\xE1\x9A\x80",
                                                  "\xC2\x85",
                                                  " ",
                                                  "\t",
                                                  "\n",
                                                  "\x80",
                                                  "\xC3",
                                                  "\xE2\x80",
                                                  "\xFF",
                                                  "\xC3\xA9",
                                                  "\xE2\x84\xAA",
                                                  "\xE3\x80\x81"};

// Substitutes that would make or break a value with their neighbours.
const std::vector<std::string_view> kSubstitutes = {"<IPV4_1>",
                                                    "192.0.2.1",
                                                    "00:00:5E:00:53:00",
                                                    "user1@domain1.example",
                                                    "1",
                                                    ".",
                                                    "",
                                                    " ",
                                                    "\xC2\xA0",
                                                    "x@",
                                                    "@y.fr",
                                                    "://",
                                                    "http",
                                                    "5.6",
                                                    "\xD9\xA4",
                                                    "\xC3",
                                                    "\xA9",
                                                    "deadbeef-",
                                                    "-0000-4000-8000-000000000001",
                                                    "a:b",
                                                    "\xE3\x80\x80",
                                                    "ab://c@d.fr/"};

std::string random_text(std::mt19937& random, std::size_t fragments) {
  std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
  std::string text;
  for (std::size_t k = 0; k < fragments; ++k) text += kFragments[pick(random)];
  return text;
}

// Cuts the input at random byte offsets (inside characters too) and replaces some stretches.
RenderedText random_rendering(std::mt19937& random, std::string_view text,
                              std::vector<std::string>& substitutes) {
  std::uniform_int_distribution<std::size_t> step(0, 12);
  std::uniform_int_distribution<std::size_t> pick(0, kSubstitutes.size() + 3);
  std::bernoulli_distribution replace(0.4);
  RenderedText rendered;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t end = std::min(text.size(), position + step(random));
    std::string_view output = text.substr(position, end - position);
    const bool substitute = replace(random);
    if (substitute) {
      const std::size_t choice = pick(random);
      // Some substitutes are random fragments, kept alive by `substitutes`.
      substitutes.push_back(choice < kSubstitutes.size() ? std::string(kSubstitutes[choice])
                                                         : random_text(random, 2));
      output = substitutes.back();
    }
    rendered.segments.push_back(
        {position, end, rendered.text.size(), rendered.text.size() + output.size(), substitute});
    rendered.text += output;
    position = end;
  }
  return rendered;
}

TEST(VerifyRendered, MatchesTheWholeSearchOnRandomRenderings) {
  std::mt19937 random(20261214);
  Allowlist nothing_allowed;
  for (int round = 0; round < 1500; ++round) {
    const std::string input = random_text(random, 40);
    std::vector<std::string> substitutes;
    substitutes.reserve(input.size() + 1);  // the rendering views them
    const RenderedText rendered = random_rendering(random, input, substitutes);
    SessionMapping mapping;
    if (round % 2 == 0) {
      for (const std::string& substitute : substitutes) {
        mapping.reverse_table.try_emplace(substitute, "");
      }
    }
    SCOPED_TRACE(round);
    expect_same_alerts(rendered, input, mapping,
                       round % 3 == 0 ? default_allowlist() : nothing_allowed);
  }
}

TEST(VerifyRendered, WithoutTheInputMatchesSearchesTheWholeOutput) {
  std::string input;
  const RenderedText rendered = render_around("a ", "x", "10.1.2.3", "", input);
  const std::vector<Alert> alerts = verify_rendered(rendered, std::nullopt, {}, {});
  EXPECT_EQ(messages(alerts), messages(verify_output(rendered.text, {}, {})));
  EXPECT_EQ(alerts.size(), 1u);
}

// Values made, broken or moved by a substitute at their edge.
TEST(VerifyRendered, SubstituteEdges) {
  struct Case {
    const char* name;
    std::string_view before;
    std::string_view replaced;
    std::string_view substitute;
    std::string_view after;
    std::size_t survivors;
  };
  const Case cases[] = {
      {"address completed by a substitute", "1.2.3.", "x", "4", " y", 1},
      {"address spoilt by a letter", "1.2.3.4", " ", "x", "", 0},
      {"address freed from a digit", "9", "9", " ", "1.2.3.4", 1},
      {"address spoilt by a dot and digit", "1.2.3.4", "!", ".5", "", 0},
      {"address next to other-script digits", "\xD9\xA3", "x", "1.2.3.4", "\xD9\xA4", 0},
      {"address after a no-break space", "a\xC2\xA0", "x", "1.2.3.4", "\xC2\xA0z", 1},
      {"address after an ideographic space", "\xE3\x80\x80", "x", "1.2.3.4", "\xE3\x80\x80", 1},
      {"address after a lone continuation byte", "\xC3\xA9\x80", "x", "1.2.3.4", "", 1},
      {"address after a cut character", "\xE2\x80", "x", "1.2.3.4", "\xC3", 1},
      {"no-break space made by a substitute", "1.2.3.4\xC2", "x", "\xA0", "", 1},
      {"e-mail freed from its URL", "", "ab", "<X>", "://bob@mail.acme.fr", 1},
      {"e-mail taken into a URL", "", "<>", "ab", "://bob@mail.acme.fr", 0},
      {"e-mail inside a URL whose host was replaced", "ftp://a:b@", "h.acme.fr", "c@d.fr",
       "/ u@mail.acme.fr", 1},
      {"MAC completed across a substitute", "00:11:22", "-", ":", "33:44:55", 1},
      {"address kept beside a changed run", "1.2.3.4/", "x", "5", "", 1},
      {"URL host behind a changed user", "http://", "u", "v@", "10.1.2.3/", 2},
      {"UUID split by white space", "123e4567-e89b-12d3-a456", "-", "\xE2\x80\xA8", "426614174000",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input;
    const RenderedText rendered = render_around(c.before, c.replaced, c.substitute, c.after, input);
    expect_same_alerts(rendered, input, {}, {});
    std::size_t survivors = 0;
    for (const Alert& alert : verify_output(rendered.text, {}, {})) {
      survivors += std::stoul(alert.message);
    }
    EXPECT_EQ(survivors, c.survivors);
  }
}

}  // namespace
}  // namespace tavel
