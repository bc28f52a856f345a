#include "shell/surrogate_escapes.h"

#include <gtest/gtest.h>

namespace tavel::shell {
namespace {

TEST(ReplaceUnpairedSurrogateEscapes, OnlyUnpairedHalvesBecomeTheReplacementCharacter) {
  const struct {
    std::string_view json;
    std::string_view expected;
  } cases[] = {
      {R"("a\ud800b")", R"("a\ufffdb")"},
      {R"("\udc00")", R"("\ufffd")"},
      {R"("\ude00\ud83d")", R"("\ufffd\ufffd")"},
      {R"("\ud800\u0041")", R"("\ufffd\u0041")"},
      {R"("\ud800\ud800\udc00")", R"("\ufffd\ud800\udc00")"},
      {R"({"\udbff":["\uDFFF",1]})", R"({"\ufffd":["\ufffd",1]})"},
      // Pairs, other escapes and text that only looks like an escape stay.
      {R"("\ud83d\ude00 \uD83D\uDE00")", R"("\ud83d\ude00 \uD83D\uDE00")"},
      {R"("\\ud800 \"\ud800")", R"("\\ud800 \"\ufffd")"},
      {R"("\\\ud800")", R"("\\\ufffd")"},
      {R"("\u00e9\n\t" "é")", R"("\u00e9\n\t" "é")"},
      {R"("\ud80")", R"("\ud80")"},
      {R"("\ud800)", R"("\ufffd)"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Streaming the input after a failed expectation names the failing row in the test output.
    EXPECT_EQ(replace_unpaired_surrogate_escapes(c.json), c.expected) << c.json;
  }
}

}  // namespace
}  // namespace tavel::shell
