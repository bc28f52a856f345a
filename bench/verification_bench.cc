// The verification of the bench corpus's anonymised output, rendered as a default run renders it:
// the whole search of the output, and the search of the changed words only that runs reuse.
#include <benchmark/benchmark.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corpus.h"
#include "detectors/patterns/patterns.h"
#include "detectors/registry.h"
#include "detectors/secrets.h"
#include "overlaps.h"
#include "render.h"
#include "verification.h"

namespace tavel {
namespace {

// Holds the corpus rendered with a fresh mapping, the default allowlist, and the pattern and
// secret matches found in the input, which verify_rendered takes.
struct Rendering {
  SessionMapping mapping;
  Allowlist allowlist = default_allowlist();
  RenderedText rendered;
  InputMatches input_matches;
};

// Every enabled deterministic detector appends to one shared candidate list. The patterns and
// secrets detectors' verified matches are kept from their own slices before overlaps are resolved
// and the allowlist filters the candidates. The surviving candidates are then rendered into the
// mapping.
Rendering render_corpus(std::size_t size) {
  Rendering rendering;
  const std::string text = bench::make_technical_corpus(size);
  const TavelConfig config{};
  std::vector<Candidate> candidates;
  for (const DeterministicDetector& detector : deterministic_detectors()) {
    if (!detector.enabled(config)) continue;
    const std::size_t first = candidates.size();
    detector.detect(config, text, candidates);
    // The span is taken only after detect returns, because appending may reallocate the vector.
    const std::span<const Candidate> found = std::span(candidates).subspan(first);
    if (detector.name == patterns_name) {
      rendering.input_matches.patterns = verified_pattern_matches(found);
    }
    if (detector.name == secrets_name)
      rendering.input_matches.secrets = verified_secret_matches(found);
  }
  candidates =
      filter_candidates(resolve_overlaps(std::move(candidates)), text, rendering.allowlist);
  rendering.rendered = render_substitutes(rendering.mapping, text, candidates);
  return rendering;
}

// The corpus is rendered once, outside the timed loop. Throughput is counted on state.range(0),
// the requested corpus size, not on the rendered text's length.
void BM_VerifyWholeOutput(benchmark::State& state) {
  const Rendering r = render_corpus(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(verify_output(r.rendered.text, r.mapping, r.allowlist));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerifyWholeOutput)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Same setup as above, but the timed call is verify_rendered, which takes the rendering and the
// input matches instead of the whole output text.
void BM_VerifyChangedWords(benchmark::State& state) {
  const Rendering r = render_corpus(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(verify_rendered(r.rendered, r.input_matches, r.mapping, r.allowlist));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VerifyChangedWords)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavel
