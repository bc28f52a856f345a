// The anonymize and restore commands through the dispatcher (arguments read, command run, answer
// written), beside the engine's own run on the same text and the shell's reading of the
// arguments' JSON text, over the 4.46 MB corpus and the same text 4, 8 and 10 times over. Each
// anonymize starts from a fresh application state, as the first paste of a session does; each
// restore reads the answer of the one anonymize of the corpus. One call at each size comes before
// the measured ones.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"
#include "corpus.h"
#include "run_costs.h"
#include "tavel/heap_policy.h"
#include "tavel/pipeline.h"

namespace tavel {
namespace {

// The application's heap policy, set before any benchmark runs, as main does.
[[maybe_unused]] const bool kHeapKept = (keep_heap_between_runs(), true);

std::unique_ptr<SharedAppState> fresh_state() {
  return std::make_unique<SharedAppState>(std::move(create_session({}).value()), TavelConfig{},
                                          "/nonexistent/tessavel/settings.toml", std::nullopt);
}

// The command's answer text, as the shell receives it from the command handler.
std::string call(SharedAppState& state, std::string_view command, const nlohmann::json& args) {
  CommandContext context;
  context.state = &state;
  std::string answer;
  Responder responder(std::string(command),
                      [&answer](Responder::Answer given) { answer = std::move(given.text); });
  dispatch_command(context, command, args, responder);
  return answer;
}

nlohmann::json anonymize_args(const std::string& text) { return {{"request", {{"text", text}}}}; }

void BM_AnonymizeCommand(benchmark::State& state) {
  const std::string text = bench::repeated_corpus(static_cast<std::size_t>(state.range(0)));
  const nlohmann::json args = anonymize_args(text);
  call(*fresh_state(), "anonymize", args);
  bench::RunCosts costs;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<SharedAppState> shared = fresh_state();
    costs.start();
    state.ResumeTiming();
    benchmark::DoNotOptimize(call(*shared, "anonymize", args).size());
    state.PauseTiming();
    costs.stop();
    shared.reset();
    state.ResumeTiming();
  }
  costs.report(state, text.size());
}
BENCHMARK(BM_AnonymizeCommand)->Apply(bench::over_repeated_corpus);

// The engine's run alone on the same text in a fresh session: what the command above adds to it.
void BM_AnonymizeEngine(benchmark::State& state) {
  const AnonymizeRequest request{
      bench::repeated_corpus(static_cast<std::size_t>(state.range(0))), {}, {}};
  {
    Session session = std::move(create_session({}).value());
    anonymize_text(session, request, nullptr);
  }
  bench::RunCosts costs;
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<Session>(std::move(create_session({}).value()));
    costs.start();
    state.ResumeTiming();
    benchmark::DoNotOptimize(anonymize_text(*session, request, nullptr).text.size());
    state.PauseTiming();
    costs.stop();
    session.reset();
    state.ResumeTiming();
  }
  costs.report(state, request.text.size());
}
BENCHMARK(BM_AnonymizeEngine)->Apply(bench::over_repeated_corpus);

// What the shell does with the anonymize call's arguments before the dispatcher sees them.
void BM_ReadAnonymizeArguments(benchmark::State& state) {
  const std::string text = bench::repeated_corpus(static_cast<std::size_t>(state.range(0)));
  const std::string args_json = anonymize_args(text).dump();
  bench::RunCosts costs;
  for (auto _ : state) {
    costs.start();
    benchmark::DoNotOptimize(nlohmann::json::parse(args_json).size());
    costs.stop();
  }
  costs.report(state, text.size());
}
BENCHMARK(BM_ReadAnonymizeArguments)->Apply(bench::over_repeated_corpus);

void BM_RestoreCommand(benchmark::State& state) {
  static const std::unique_ptr<SharedAppState> shared = fresh_state();
  static const std::string output = nlohmann::json::parse(
      call(*shared, "anonymize", anonymize_args(bench::repeated_corpus(1))))["text"];
  std::string text;
  for (std::int64_t i = 0; i < state.range(0); ++i) text += output;
  const nlohmann::json args = {{"text", text}};
  call(*shared, "restore", args);
  bench::RunCosts costs;
  for (auto _ : state) {
    costs.start();
    benchmark::DoNotOptimize(call(*shared, "restore", args).size());
    costs.stop();
  }
  costs.report(state, text.size());
}
BENCHMARK(BM_RestoreCommand)->Apply(bench::over_repeated_corpus);

}  // namespace
}  // namespace tavel
