// render_substitutes over texts of up to 10^5 candidates: first sight (every value new, so
// pseudonyms are made and recorded) and a second rendering (every value found in the forward
// table).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "render.h"

namespace tavel {
namespace {

struct Sample {
  std::string text;
  std::vector<Candidate> candidates;
};

// Values of the kinds a log carries, one in three a repeat, separated by filler text.
Sample make_sample(int count) {
  Sample sample;
  for (int i = 0; i < count; ++i) {
    const int v = i - i % 3;
    std::string value;
    EntityKind kind;
    switch (i % 6) {
      case 0:
        value = "10." + std::to_string(v % 200) + '.' + std::to_string(v % 7) + '.' +
                std::to_string(v % 250);
        kind = KindTag::kIpv4;
        break;
      case 1:
        value = "Host" + std::to_string(v) + ".example-corp.co.uk";
        kind = KindTag::kDomain;
        break;
      case 2:
        value = "user" + std::to_string(v) + "@corp.fr";
        kind = KindTag::kEmail;
        break;
      case 3:
        value = "2a01:e0a:" + std::to_string(v % 500) + "::" + std::to_string(v % 9 + 1);
        kind = KindTag::kIpv6;
        break;
      case 4:
        value = "s3cr3t-" + std::to_string(v);
        kind = KindTag::kPassword;
        break;
      default:
        value = "06 12 " + std::to_string(10 + v % 90) + " 34 56";
        kind = KindTag::kPhone;
    }
    sample.text += " connection from ";
    sample.candidates.push_back(
        {"regex", kind, sample.text.size(), sample.text.size() + value.size(), 0.9f});
    sample.text += value;
  }
  sample.text += '\n';
  return sample;
}

void BM_RenderNewValues(benchmark::State& state) {
  const Sample sample = make_sample(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SessionMapping mapping;
    benchmark::DoNotOptimize(render_substitutes(mapping, sample.text, sample.candidates));
    state.PauseTiming();  // releasing (and wiping) the mapping is not rendering
    reset_mapping(mapping);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderNewValues)->RangeMultiplier(10)->Range(1000, 100000);

void BM_RenderKnownValues(benchmark::State& state) {
  const Sample sample = make_sample(static_cast<int>(state.range(0)));
  SessionMapping mapping;
  render_substitutes(mapping, sample.text, sample.candidates);
  for (auto _ : state)
    benchmark::DoNotOptimize(render_substitutes(mapping, sample.text, sample.candidates));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RenderKnownValues)->RangeMultiplier(10)->Range(1000, 100000);

}  // namespace
}  // namespace tavel
