// What the verification must search again in a rendered text, and what it can take over from the
// run's pattern and secrets detectors.
//
// None of the verified patterns, nor the URL pattern whose authorities decide the e-mails, matches
// a White_Space character, and every test made after a match looks only at the match and at its
// immediate neighbour characters, where white space and the text's edges behave alike. So the
// matches inside a word (a maximal run of characters other than white space) depend on that word
// alone. An output word that holds no substitute byte and whose bounding white space was copied
// too is an input word, whose matches the pattern detector already found over the input; only the
// words around the substitutes need a new search, gathered into one text so that each pattern
// runs once.
//
// The IPv4, IPv6, MAC and UUID patterns allow a finer cut. Their matches hold only hexadecimal
// digits, '.', ':', '-' and non-ASCII characters (other scripts' digits), and their tests look at
// one character on each side: what they find in a run of such characters depends on the run and
// the two ASCII bytes around it alone. Those bytes go along with each run searched again.
//
// Most secret rules are word-local in the same way (secret_words.h), with their own separators:
// every byte their matches cannot hold. Their matches never cross a separator, and a search stops
// at one as at the text's end, so the matches within a secret word (a maximal run of other bytes)
// depend on that word alone, and the leftmost-first search starts afresh after each separator. A
// rule that reports a capture group reports part of its match, so both lie in the same secret
// word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render.h"
#include "tavel/types.h"

namespace tavel {

// A match of a verified pattern kind: byte offsets into the text it was found in.
struct VerifiedMatch {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  KindTag kind = KindTag::kIpv4;
  bool run_local = false;  // found by a pattern of is_run_local_pattern
};

// True for the candidates of the IPv4, IPv6, MAC and UUID patterns (by detector label), whose
// matches depend on their run alone; false for URL parts and e-mail addresses.
bool is_run_local_pattern(std::string_view detector);

struct OutputRescan {
  // The output's words around each substitute that may hold an e-mail address or a URL, stretch
  // after stretch, each followed by one space; each stretch starts and ends where the output has
  // white space or an edge.
  std::string word_text;
  // The output's runs around each substitute, each with the bytes around it and one space.
  std::string run_text;
  // The input matches that stand unchanged in the output outside those stretches, with output
  // offsets.
  std::vector<VerifiedMatch> kept;
};

// A match of a secret rule over the rendered input: the span the rule reports and the rule's index
// in its set.
struct InputSecret {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint32_t rule = 0;
};

struct SecretRescan {
  // The output's secret words around each substitute that are long enough to hold a match, each
  // followed by the separator after it in the output, if any.
  std::string text;
  // The input matches whose secret word stands unchanged in the output, with output offsets.
  std::vector<InputSecret> kept;
};

// The same split as plan_output_rescan for the word-local secret rules. `input_matches` come rule
// after rule, each rule's in text order.
SecretRescan plan_secret_rescan(const RenderedText& rendered,
                                std::span<const InputSecret> input_matches);

// Splits the verification of `rendered` into the stretches to search again and the matches of
// `input_matches` (the pattern detector's, over the rendered input, in any order) kept as they
// are. The substitutes' segments are read, in output order; copied segments may be left out.
OutputRescan plan_output_rescan(const RenderedText& rendered,
                                std::span<const VerifiedMatch> input_matches);

}  // namespace tavel
