// Throughput of the pattern detector over generated technical text.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

#include "corpus.h"
#include "detectors/patterns/patterns.h"

namespace {

// Builds each corpus size only once and returns the cached copy, so text generation stays outside
// the timed loop; std::map nodes never move, so the reference stays valid.
const std::string& corpus(std::size_t bytes) {
  static std::map<std::size_t, std::string> built;
  auto [it, inserted] = built.try_emplace(bytes);
  if (inserted) it->second = tavel::bench::make_technical_corpus(bytes);
  return it->second;
}

void BM_DetectPatterns(benchmark::State& state) {
  const std::string& text = corpus(static_cast<std::size_t>(state.range(0)));
  std::size_t candidates = 0;
  for (auto _ : state) {
    const tavel::DetectorOutput output = tavel::detect_patterns(text);
    candidates = output.candidates.size();
    benchmark::DoNotOptimize(candidates);
  }
  // Text bytes times iterations; e.g. 3 iterations over 1 << 20 bytes report 3,145,728 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  // Holds the candidate count of the last iteration only.
  state.counters["candidates"] = static_cast<double>(candidates);
}
BENCHMARK(BM_DetectPatterns)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
