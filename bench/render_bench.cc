// render_substitutes over texts of up to 10^5 candidates: first sight (every value new, so
// pseudonyms are made and recorded) and a second rendering (every value found in the forward
// table). Over the generated technical text, with the candidates a run keeps, the rendering as a
// run makes it beside one that never asks whether a substitute stands in the text (the difference
// is what that question costs a run) and beside the run's final rendering, which makes sure
// restore reads its output back.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "corpus.h"
#include "detectors/registry.h"
#include "overlaps.h"
#include "render.h"
#include "restorable_render.h"
#include "substitutes_in_text.h"
#include "tavel/config.h"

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

struct CorpusSample {
  std::string text;
  std::vector<Candidate> candidates;
};

// The technical text with the candidates the deterministic detectors leave after overlap
// resolution and the default allow-list.
const CorpusSample& corpus_sample(std::size_t bytes) {
  static std::map<std::size_t, CorpusSample> made;
  CorpusSample& sample = made[bytes];
  if (sample.text.empty()) {
    const TavelConfig config = default_config();
    sample.text = bench::make_technical_corpus(bytes);
    std::vector<Candidate> candidates;
    for (const DeterministicDetector& detector : deterministic_detectors()) {
      if (detector.enabled(config)) detector.detect(config, sample.text, candidates);
    }
    sample.candidates = resolve_and_filter(std::move(candidates), sample.text, config.allowlist);
  }
  return sample;
}

template <typename Render>
void render_corpus(benchmark::State& state, Render render) {
  const CorpusSample& sample = corpus_sample(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    SessionMapping mapping;
    benchmark::DoNotOptimize(render(mapping, sample));
    state.PauseTiming();
    reset_mapping(mapping);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample.text.size()));
  state.counters["candidates"] = static_cast<double>(sample.candidates.size());
}

void BM_RenderCorpus(benchmark::State& state) {
  render_corpus(state, [](SessionMapping& mapping, const CorpusSample& sample) {
    return render_substitutes(mapping, sample.text, sample.candidates);
  });
}
BENCHMARK(BM_RenderCorpus)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_RenderCorpusNeverAsking(benchmark::State& state) {
  render_corpus(state, [](SessionMapping& mapping, const CorpusSample& sample) {
    return render_substitutes(mapping, sample.text, sample.candidates,
                              [](std::string_view) { return false; });
  });
}
BENCHMARK(BM_RenderCorpusNeverAsking)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The run's final rendering: the plain one, then the proof (or the check) that restore reads it
// back; the difference from BM_RenderCorpus is what the round trip costs a run.
void BM_RenderCorpusRestorable(benchmark::State& state) {
  render_corpus(state, [](SessionMapping& mapping, const CorpusSample& sample) {
    return render_restorable(mapping, sample.text, sample.candidates);
  });
}
BENCHMARK(BM_RenderCorpusRestorable)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The question alone: the pass over the text, then one question per substitute a plain rendering
// makes.
void BM_SubstitutesInTextCorpus(benchmark::State& state) {
  const CorpusSample& sample = corpus_sample(static_cast<std::size_t>(state.range(0)));
  SessionMapping mapping;
  render_substitutes(mapping, sample.text, sample.candidates,
                     [](std::string_view) { return false; });
  std::vector<std::string> substitutes;
  for (const auto& entry : mapping.reverse_table) substitutes.emplace_back(entry.first);
  std::size_t standing = 0;
  for (auto _ : state) {
    SubstitutesInText in_text(sample.text, sample.candidates, SessionMapping());
    standing = 0;
    for (const std::string& substitute : substitutes) standing += in_text.holds(substitute);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sample.text.size()));
  state.counters["questions"] = static_cast<double>(substitutes.size());
  state.counters["standing"] = static_cast<double>(standing);
}
BENCHMARK(BM_SubstitutesInTextCorpus)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavel
