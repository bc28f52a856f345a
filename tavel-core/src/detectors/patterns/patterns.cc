#include "detectors/patterns/patterns.h"

#include "detectors/patterns/ident.h"
#include "detectors/patterns/net.h"

namespace tavel {

std::string_view patterns_name() { return "regex"; }

DetectorOutput detect_patterns(std::string_view text) {
  DetectorOutput output;
  detect_network(text, output.candidates);
  detect_identities(text, output.candidates);
  return output;
}

}  // namespace tavel
