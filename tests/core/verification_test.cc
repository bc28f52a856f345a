#include "verification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detectors/patterns/patterns.h"
#include "detectors/secrets.h"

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

// Which of the input's matches the shortcut is given.
enum class Taken { kBoth, kPatterns, kSecrets };

// The shortcut against the plain search of the whole output.
void expect_same_alerts(const RenderedText& rendered, std::string_view input,
                        const SessionMapping& mapping, const Allowlist& allowlist,
                        const SecretRuleSet& rules = force_secret_rules(),
                        Taken taken = Taken::kBoth) {
  InputMatches matches;
  if (taken != Taken::kSecrets) {
    matches.patterns = verified_pattern_matches(detect_patterns(input).candidates);
  }
  if (taken != Taken::kPatterns) {
    matches.secrets = verified_secret_matches(detect_secrets(rules, input).candidates, rules);
  }
  const std::vector<std::string> whole_search =
      messages(verify_output(rendered.text, mapping, allowlist, rules));
  EXPECT_EQ(messages(verify_rendered(rendered, matches, mapping, allowlist, rules)), whole_search);
  // As the run renders its output: the substitutes' segments alone.
  RenderedText substitutes_only{rendered.text, {}};
  std::copy_if(rendered.segments.begin(), rendered.segments.end(),
               std::back_inserter(substitutes_only.segments),
               [](const RenderSegment& segment) { return segment.is_substitute; });
  EXPECT_EQ(messages(verify_rendered(substitutes_only, matches, mapping, allowlist, rules)),
            whole_search);
}

// Fragments shaped to stretch the word test: values of every verified kind and their pieces, URL
// parts, the characters the patterns test around a match, white space of every width, other
// scripts' digits and invalid bytes.
const std::vector<std::string_view> kFragments = {
    "1.2.3.4", "10.0.0.1", "255.255.255.255", "1.2.3", ".5", "7", "::1", "fe80::1", "2001:db8::1",
    "a:b:c:d:e:f:1:2", "user@mail.acme.fr", "bob@x.io", "@", "http://",
    "ftp://u:p@host.acme.fr:80/", "https://[2001:db8::7]/x", "ab://bob@mail.acme.fr", "://",
    "00:11:22:33:44:55", "aa-bb-cc-dd-ee-ff", "123e4567-e89b-12d3-a456-426614174000", "deadbeef",
    "-", ".", ":", "/", "_", "%", "+", "<", ">", "\"", "#", "?", "a", "Z", "9", "\xD9\xA3",
    "\xE0\xA5\xA9", "\xEF\xBC\x91", "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\xA8", "\xE2\x80\x8A",
    "\xE1\x9A\x80", "\xC2\x85", " ", "\t", "\n", "\x80", "\xC3", "\xE2\x80", "\xFF", "\xC3\xA9",
    "\xE2\x84\xAA", "\xE3\x80\x81",
    // Secrets, their pieces and their context.
    "AKIAABCDEFGHIJKLMNOP", "AKIA", "QRSTUVWX", "ghp_abcdefghijklmnopqrstuvwxyz0123456789",
    "xoxb-12345", "67890", "sk_live_", "abcdefghij0123456789", "eyJhbGciOiJ",
    "AccountKey=", "aB0+/=aB0+/=aB0+/=aB0+/=aB0+/=", "\xC5\xBF",
    "SK0123456789abcdef0123456789ABCDEF", "https://hooks.slack.com/services/T0/B0/",
    "Authorization: Bearer ", "api_key = \"", "'", "-----BEGIN PRIVATE KEY-----",
    "-----END PRIVATE KEY-----", "\"private_key_id\": \"",
    "0123456789abcdef0123456789abcdef01234567", "aws_secret_access_key='"};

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
                                                    "ab://c@d.fr/",
                                                    "[SECRET_AWS_KEY_1]",
                                                    "AKIAABCDEFGHIJKLMNOP",
                                                    "0123456789ABCDEF",
                                                    "xoxb-",
                                                    "=",
                                                    "\xE2\x84",
                                                    "\x80",
                                                    "eyJ"};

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
  Allowlist default_secrets_allowed = default_allowlist();
  Allowlist secrets_allowed;
  for (const std::string_view secret : {"akiaabcdefghijklmnop", "xoxb-1234567890"}) {
    default_secrets_allowed.exact.emplace(secret);
    secrets_allowed.exact.emplace(secret);
  }
  for (int round = 0; round < 3000; ++round) {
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
    const Allowlist* allowlists[] = {&nothing_allowed, &default_secrets_allowed, &secrets_allowed};
    const Taken taken[] = {Taken::kBoth, Taken::kBoth, Taken::kPatterns, Taken::kSecrets};
    expect_same_alerts(rendered, input, mapping, *allowlists[round % 3], force_secret_rules(),
                       taken[round % 4]);
  }
}

TEST(VerifyRendered, WithoutTheInputMatchesSearchesTheWholeOutput) {
  std::string input;
  const RenderedText rendered = render_around("a ", "x", "10.1.2.3", "", input);
  const std::vector<Alert> alerts = verify_rendered(rendered, {}, {}, {});
  EXPECT_EQ(messages(alerts), messages(verify_output(rendered.text, {}, {})));
  EXPECT_EQ(alerts.size(), 1u);
}

// A value made, broken or moved by a substitute at its edge: before + substitute + after, in
// place of before + replaced + after.
struct EdgeCase {
  const char* name;
  std::string_view before;
  std::string_view replaced;
  std::string_view substitute;
  std::string_view after;
  std::size_t survivors;
};

void expect_edge_cases(std::span<const EdgeCase> cases,
                       const SecretRuleSet& rules = force_secret_rules()) {
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input;
    const RenderedText rendered = render_around(c.before, c.replaced, c.substitute, c.after, input);
    expect_same_alerts(rendered, input, {}, {}, rules);
    std::size_t survivors = 0;
    for (const Alert& alert : verify_output(rendered.text, {}, {}, rules)) {
      survivors += std::stoul(alert.message);
    }
    EXPECT_EQ(survivors, c.survivors);
  }
}

TEST(VerifyRendered, SubstituteEdges) {
  const EdgeCase cases[] = {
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
  expect_edge_cases(cases);
}

TEST(VerifyRendered, SecretEdges) {
  const EdgeCase cases[] = {
      {"key completed by a substitute", "AKIA", "x", "ABCDEFGHIJKLMNOP", " y", 1},
      {"key broken by a substitute", "AKIAABCDEFGH", "IJKL", "[X]", "MNOP", 0},
      {"key kept beside a changed word", "AKIAABCDEFGHIJKLMNOP ", "x", "[X]", "", 1},
      {"key kept beside a changed word past a non-ASCII byte", "AKIAABCDEFGHIJKLMNOP\xC3\xA9", "x",
       "y", "", 1},
      {"key freed from a longer word", "", "ab", "[X]", "AKIAABCDEFGHIJKLMNOP", 1},
      {"key moved by a substitute in its word", "", "AKIA", "AKIAAKIA", "ABCDEFGHIJKLMNOP", 1},
      {"token made where a substitute ends", "", "x", "xoxb", "-1234567890", 1},
      {"token one byte short", "", "x", "xoxb", "-123456789", 0},
      {"key ending in a character's middle", "", "x", "AKIAABCDEFGHIJKLMNOP", "\x80", 0},
      {"key ending before a cut Kelvin sign", "", "x", "AKIAABCDEFGHIJKLMNOP", "\xE2\x84", 1},
      {"payment key whose prefix is a substitute", "", "x", "s", "k_live_abcdefghij0123456789", 1},
      {"storage key around a Kelvin sign", "AccountKey=", "x",
       "aB0+/=aB0+/=aB0+/=aB0+/=aB0+\xE2\x84\xAA", "aB0+/=aB0+/=aB0+/=aB0+/=aB0+/=aB0+/=", 1},
      {"storage key name with a Kelvin sign", "Account\xE2\x84\xAA", "x",
       "ey=", "aB0+/=aB0+/=aB0+/=aB0+/=aB0+/=aB0+/=aB0+/=aB0+/=aB0+/=aB0+/=aB0+/=", 1},
      {"token moved by a shorter substitute", "eyJabcdefgh.eyJ", "abcdefgh", "12345678",
       ".abcdefgh", 1},
      {"webhook whose path was replaced", "https://hooks.slack.com/services/T0/B0/", "x",
       "abcdefghij0123456789", "", 1},
      {"bearer credential across a line", "Authorization: Bearer\n", "x", "abcdefghij0123456789",
       "", 1},
      {"assignment across a substitute", "api_key", "=", " = ", "\"abcdefghij0123456789\"", 1},
      {"private key closed by a substitute", "-----BEGIN PRIVATE KEY-----\nabc\n", "x",
       "-----END PRIVATE KEY-----", "", 1},
      {"private key opened before an unchanged end", "-----BEGIN PRIVATE KEY-----", "x", "y",
       "-----END PRIVATE KEY----- AKIAABCDEFGHIJKLMNOP", 2},
      {"key identifier after white space", "\"private_key_id\":\n \"", "x",
       "0123456789abcdef0123456789abcdef01234567", "\"", 1},
  };
  expect_edge_cases(cases);
}

// Survivors that are allowed, or that are this session's own substitutes, are not counted, on
// the words taken over as on those searched again.
TEST(VerifyRendered, SecretsAllowedOrSubstituted) {
  std::string input;
  const RenderedText rendered = render_around("AKIAABCDEFGHIJKLMNOP ", "x", "xoxb-1234567890",
                                              " AKIAQRSTUVWXYZ234567", input);
  SessionMapping mapping;
  mapping.reverse_table.try_emplace("xoxb-1234567890", "");
  Allowlist allowlist;
  allowlist.exact.emplace("akiaabcdefghijklmnop");
  expect_same_alerts(rendered, input, mapping, allowlist);
  const std::vector<Alert> alerts = verify_output(rendered.text, mapping, allowlist);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message.substr(0, 2), "1 ");
}

// expect_same_alerts with `rules` over `rounds` random renderings of random texts.
void expect_same_alerts_on_random_renderings(const SecretRuleSet& rules, std::uint32_t seed,
                                             int rounds) {
  std::mt19937 random(seed);
  for (int round = 0; round < rounds; ++round) {
    const std::string input = random_text(random, 40);
    std::vector<std::string> substitutes;
    substitutes.reserve(input.size() + 1);
    const RenderedText rendered = random_rendering(random, input, substitutes);
    SCOPED_TRACE(round);
    expect_same_alerts(rendered, input, {}, {}, rules);
  }
}

// Another rule file: its word-local rules are taken over whatever their id, unless the id is
// shared; the others search the whole output.
TEST(VerifyRendered, CustomRuleFiles) {
  auto rules = compile_secret_rules(R"toml(
[[rule]]
id = "mine"
kind = "MINE"
pattern = '(?:A3T[A-Z0-9]|AKIA|AGPA|AIDA|AROA|AIPA|ANPA|ANVA|ASIA)[A-Z0-9]{16}'

[[rule]]
id = "twice"
kind = "TWICE"
pattern = 'xox[abeprs]-[A-Za-z0-9\-]{10,250}'

[[rule]]
id = "twice"
kind = "OTHER"
pattern = 'QRS[A-Z]+'

[[rule]]
id = "spaced"
kind = "SPACED"
pattern = 'key [0-9]+'
)toml");
  ASSERT_TRUE(rules);
  const EdgeCase cases[] = {
      {"embedded pattern under another id", "AKIA", "x", "ABCDEFGHIJKLMNOP",
       " AKIAQRSTUVWXYZ234567", 3},
      {"shared id", "xoxb-1234567890 ", "x", "QRS", "TUV xoxb-12345", 2},
      {"own pattern across white space", "key", " ", " 1", "23", 1},
  };
  expect_edge_cases(cases, rules.value());
  expect_same_alerts_on_random_renderings(rules.value(), 7, 300);
}

// Rules of another file whose patterns prove them word-local are taken over as the embedded ones
// are, and the alerts stay those of the whole search.
TEST(VerifyRendered, CustomWordLocalRules) {
  auto rules = compile_secret_rules(R"toml(
[[rule]]
id = "capitals"
kind = "CAPITALS"
pattern = '[A-Z]{4}[A-Z0-9]{11}'

[[rule]]
id = "folded"
kind = "FOLDED"
pattern = '(?i)k[a-z0-9+/=]{14,20}'

[[rule]]
id = "pairs"
kind = "PAIRS"
pattern = '[a-f0-9]{2}(?:[.:/-][a-f0-9]{2,4}){5}'
)toml");
  ASSERT_TRUE(rules);
  for (const SecretRule& rule : rules.value().rules) EXPECT_TRUE(rule.word_local) << rule.id;
  expect_same_alerts_on_random_renderings(rules.value(), 11, 1000);
}

}  // namespace
}  // namespace tavel
