// A whole run, verification included, with the default configuration and a fresh session, over the
// generated technical text.
//
// Memory: every heap allocation of the process goes through the counting operator new below, so
// the run's own peak is measured exactly: `peak_x_input` is (the most heap the run held at once
// beyond what existed before it + the input) / the input. `max_rss_MB` is the process's peak
// resident size (getrusage), which also holds the corpus, the code and what the libraries allocate
// with malloc directly. Each case also gives its cost per megabyte and its page faults (RunCosts).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <optional>
#include <string>

#include "corpus.h"
#include "peak_memory.h"
#include "run_costs.h"
#include "tavel/heap_policy.h"
#include "tavel/pipeline.h"
#include "tavel/session.h"

namespace {

std::atomic<std::size_t> heap_in_use{0};
std::atomic<std::size_t> heap_peak{0};

void* counted_alloc(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t now = heap_in_use += malloc_usable_size(p);
  std::size_t peak = heap_peak.load(std::memory_order_relaxed);
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void counted_free(void* p) noexcept {
  if (p == nullptr) return;
  heap_in_use -= malloc_usable_size(p);
  std::free(p);
}

const std::string& corpus(std::size_t bytes) {
  static std::map<std::size_t, std::string> built;
  auto [it, inserted] = built.try_emplace(bytes);
  if (inserted) it->second = tavel::bench::make_technical_corpus(bytes);
  return it->second;
}

// Builds the compiled patterns, rule set and tables, which every later run shares, so that the
// measured runs hold only their own work and memory.
void warm_up() {
  // The application's own heap policy, so the runs measured are the runs it makes.
  tavel::keep_heap_between_runs();
  tavel::Session session = std::move(tavel::create_session({}).value());
  tavel::anonymize_text(session, {corpus(1 << 16), {}, {}}, nullptr);
}

// Runs the whole pipeline over `text` with a fresh session per iteration, and reports the run's
// heap peak.
void measure_runs(benchmark::State& state, const std::string& text) {
  warm_up();
  const tavel::AnonymizeRequest request{text, {}, {}};
  const double input = static_cast<double>(request.text.size());
  std::optional<tavel::Session> session;
  std::size_t run_peak = 0;
  std::size_t entities = 0;
  tavel::bench::RunCosts costs;
  for (auto _ : state) {
    state.PauseTiming();
    session.reset();
    session.emplace(std::move(tavel::create_session({}).value()));
    const std::size_t before = heap_in_use.load();
    heap_peak = before;
    costs.start();
    state.ResumeTiming();

    const tavel::AnonymizeResult result = tavel::anonymize_text(*session, request, nullptr);

    state.PauseTiming();
    costs.stop();
    run_peak = std::max(run_peak, heap_peak.load() - before);
    entities = result.entities.size();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(request.text.size()));
  state.counters["entities"] = static_cast<double>(entities);
  state.counters["peak_x_input"] = (static_cast<double>(run_peak) + input) / input;
  state.counters["max_rss_MB"] = tavel::bench::max_rss_megabytes();
  costs.report(state, request.text.size());
}

void BM_AnonymizeText(benchmark::State& state) {
  measure_runs(state, corpus(static_cast<std::size_t>(state.range(0))));
}

// 1 MiB of each tavel::bench::DenseInput, by its index.
void BM_AnonymizeDenseText(benchmark::State& state) {
  const auto input = static_cast<tavel::bench::DenseInput>(state.range(0));
  measure_runs(state, tavel::bench::make_dense_corpus(input, 1 << 20));
}
BENCHMARK(BM_AnonymizeDenseText)->DenseRange(0, 2)->MinTime(2.0)->Unit(benchmark::kMillisecond);

// A paste of 4.46 MB (a large real log's size) and the same paste 4, 8 and 10 times over, after one
// run at that size. From 8 times on the run's largest blocks are past 32 MiB, the largest glibc
// serves from its heap: per megabyte such a run should still cost what the smallest one does, its
// memory taken again from the runs before rather than faulted in afresh.
void BM_AnonymizeRepeatedText(benchmark::State& state) {
  const std::string text = tavel::bench::repeated_corpus(static_cast<std::size_t>(state.range(0)));
  warm_up();
  {
    tavel::Session session = std::move(tavel::create_session({}).value());
    tavel::anonymize_text(session, {text, {}, {}}, nullptr);
  }
  measure_runs(state, text);
}
BENCHMARK(BM_AnonymizeRepeatedText)->Apply(tavel::bench::over_repeated_corpus);

// Short pastes, each with a few new values, into a session that already holds the substitutes of
// the 10 MiB corpus and of 4 MiB of AWS key ids (about 270,000): what a run costs once the session
// is large.
void BM_AnonymizeShortTextInLargeSession(benchmark::State& state) {
  warm_up();
  tavel::Session session = std::move(tavel::create_session({}).value());
  tavel::anonymize_text(session, {corpus(10 << 20), {}, {}}, nullptr);
  tavel::anonymize_text(
      session,
      {tavel::bench::make_dense_corpus(tavel::bench::DenseInput::kAwsKeyIds, 4 << 20), {}, {}},
      nullptr);
  std::size_t run = 0;
  for (auto _ : state) {
    const std::string number = std::to_string(++run);
    const tavel::AnonymizeRequest request{
        "ip 10.1.2.3, password=Zq" + number + "x9Kw, mail bob" + number + "@corp.local\n", {}, {}};
    benchmark::DoNotOptimize(tavel::anonymize_text(session, request, nullptr));
  }
  state.counters["session_size"] =
      static_cast<double>(session.session_mapping.forward_table.size());
}
BENCHMARK(BM_AnonymizeShortTextInLargeSession)->Unit(benchmark::kMicrosecond);

// The warm-up lets the allocator settle, as it has after a few runs of the application; the
// first run on a fresh heap also pays for the pages it touches.
BENCHMARK(BM_AnonymizeText)
    ->Arg(1 << 20)
    ->Arg(10 << 20)
    ->MinWarmUpTime(2.0)
    ->MinTime(4.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }
