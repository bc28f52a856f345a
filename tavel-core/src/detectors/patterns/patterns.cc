#include "detectors/patterns/patterns.h"

#include "detectors/patterns/ident.h"
#include "detectors/patterns/net.h"
#include "detectors/patterns/scanners.h"

namespace tavel {

std::string_view patterns_name() { return "regex"; }

KindSet kind_set(std::initializer_list<KindTag> tags) {
  KindSet set;
  for (const KindTag tag : tags) set.set(static_cast<std::size_t>(tag));
  return set;
}

namespace {

// Technical text carries a pattern value every 70 bytes or so: a list reserved for one per this
// many bytes rarely regrows, and its unused end is never touched.
constexpr std::size_t kBytesPerCandidate = 64;

void detect_kinds(std::string_view text, const KindSet& kinds, std::vector<Candidate>& out) {
  const ScanText scan(text);
  detect_network(scan, kinds, out);
  detect_identities(scan, kinds, out);
}

}  // namespace

DetectorOutput detect_patterns(std::string_view text) {
  return detect_patterns_of_kinds(text, KindSet().set());
}

void detect_patterns(std::string_view text, std::vector<Candidate>& out) {
  detect_kinds(text, KindSet().set(), out);
}

DetectorOutput detect_patterns_of_kinds(std::string_view text, const KindSet& kinds) {
  DetectorOutput output;
  output.candidates.reserve(text.size() / kBytesPerCandidate);
  detect_kinds(text, kinds, output.candidates);
  return output;
}

}  // namespace tavel
