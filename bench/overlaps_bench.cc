#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "overlaps.h"

namespace tavel {
namespace {

// Candidates as several detectors produce them on a long text: mostly short spans, many of them
// overlapping, with repeated spans from different detectors.
std::vector<Candidate> make_candidates(std::size_t n) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::uint64_t> start(0, 8 * n);
  std::uniform_int_distribution<std::uint64_t> length(1, 40);
  std::uniform_real_distribution<float> confidence(0.5f, 1.0f);
  constexpr std::string_view detectors[] = {"regex:ipv4", "secret:aws", "structured:password",
                                            "entropy",    "dictionary", "ollama:model"};
  std::vector<Candidate> candidates;
  candidates.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t s = start(rng);
    candidates.push_back(Candidate{detectors[i % std::size(detectors)],
                                   static_cast<KindTag>(i % 19), s, s + length(rng),
                                   confidence(rng)});
  }
  return candidates;
}

void BM_ResolveOverlaps(benchmark::State& state) {
  const std::vector<Candidate> input = make_candidates(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Candidate> candidates = input;
    state.ResumeTiming();
    benchmark::DoNotOptimize(resolve_overlaps(std::move(candidates)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ResolveOverlaps)
    ->RangeMultiplier(10)
    ->Range(10, 100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavel
