// Which secret rules the verification takes over from the input is read from their patterns when
// they are loaded.
#include "detectors/secret_words.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "detectors/secrets.h"
#include "secret_examples_file.h"

namespace tavel {
namespace {

// Each table of the examples file states whether its rule is word-local.
TEST(SecretWords, TheEmbeddedWordLocalRulesAreThoseTheExamplesState) {
  std::set<std::string> stated;
  for (const test_support::StatedRule& rule :
       test_support::stated_rules(test_support::read_secret_examples())) {
    EXPECT_TRUE(rule.word_local.has_value()) << rule.id << " states no word_local";
    if (rule.word_local.value_or(false)) stated.insert(rule.id);
  }
  std::set<std::string> derived;
  for (const SecretRule& rule : force_secret_rules().rules) {
    if (rule.word_local) derived.insert(rule.id);
  }
  EXPECT_EQ(derived, stated);
}

TEST(SecretWords, PatternsAreWordLocalOnlyWhenTheirTextProvesIt) {
  struct Case {
    const char* pattern;
    bool local;
  };
  const Case cases[] = {
      {"tok_[a-z0-9]{20}", true},
      {"(?i)tok_[a-z0-9]{11}", true},
      {"(?s)tok_[a-z0-9]{11}", true},
      {"ab(?:cd|e)?[a-z]{13}", true},
      {"(ab|cde)[A-Z]{4}[A-Z0-9]{9}", true},
      {"tok\\.[a-z\\-]{11}", true},
      {"[a-z:/.+=_-]{15}", true},
      {"x{15}", true},
      {"x{15,}", true},
      {"x{15,40}?", true},
      {"x*y+[a-z]{14}", true},
      // Too short to be worth taking over.
      {"tok_[a-z0-9]{10}", false},
      {"ab(?:cd|)[a-z]{12}", false},
      {"x{14}", false},
      {"x+", false},
      // Looks around the match.
      {"\\btok_[a-z0-9]{20}", false},
      {"^tok_[a-z0-9]{20}", false},
      {"tok_[a-z0-9]{20}$", false},
      // Holds, or may hold, a byte outside secret words.
      {"tok [a-z0-9]{20}", false},
      {"tok_[^ ]{20}", false},
      {"tok_.{20}", false},
      {"(?s)tok_.{20}", false},
      {"tok_\\d{20}", false},
      {"tok_\\s?[a-z0-9]{20}", false},
      {"tok_[a-z0-9\"]{20}", false},
      {"tok_\xC3\xA9[a-z0-9]{20}", false},
      {"(?:a|b c)[a-z0-9]{20}", false},
      {"tok_\\x41{20}", false},
      {"tok_[[:alpha:]]{20}", false},
      {"tok_{3,,5}[a-z0-9]{20}", false},
      // Constructs the reader does not follow.
      {"(?i:tok_)[a-z0-9]{20}", false},
      {"tok_(?i)[a-z0-9]{20}", false},
      {"(?P<name>tok_)[a-z0-9]{20}", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_word_local_pattern(c.pattern), c.local) << c.pattern;
}

// Candidates name their rule by id: rules that share one are never taken over.
TEST(SecretWords, RulesSharingAnIdAreNotWordLocal) {
  auto rules = compile_secret_rules(R"toml(
[[rule]]
id = "twice"
kind = "A"
pattern = 'tok_[a-z0-9]{20}'

[[rule]]
id = "twice"
kind = "B"
pattern = 'key_[a-z0-9]{20}'

[[rule]]
id = "once"
kind = "C"
pattern = 'pat_[a-z0-9]{20}'
)toml");
  ASSERT_TRUE(rules.ok());
  EXPECT_FALSE(rules.value().rules[0].word_local);
  EXPECT_FALSE(rules.value().rules[1].word_local);
  EXPECT_TRUE(rules.value().rules[2].word_local);
}

}  // namespace
}  // namespace tavel
