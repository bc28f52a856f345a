// Arbitrary bytes, valid UTF-8 or not, as the text of the deterministic detectors: none may crash,
// and every candidate must be a non-inverted span inside the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "detectors/dictionary.h"
#include "detectors/entropy.h"
#include "detectors/patterns/patterns.h"
#include "detectors/secrets.h"
#include "detectors/structured.h"

namespace {

void check_spans(const tavel::DetectorOutput& output, std::size_t size) {
  for (const tavel::Candidate& c : output.candidates) {
    if (c.start > c.end || c.end > size) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_spans(tavel::detect_patterns(text), size);
  check_spans(tavel::detect_secrets(tavel::force_secret_rules(), text), size);
  check_spans(tavel::detect_structured(text), size);
  check_spans(tavel::detect_entropy(tavel::EntropySettings{0.0, 8}, text), size);
  // The input's first bytes double as a dictionary term, so terms hit the text often.
  const std::vector<tavel::DictionaryTerm> terms = {
      {std::string(text.substr(0, 4)),
       tavel::KindTag::kProject,
       {std::string(text.substr(std::min<std::size_t>(2, size), 3))}}};
  check_spans(tavel::detect_dictionary(terms, text), size);
  return 0;
}
