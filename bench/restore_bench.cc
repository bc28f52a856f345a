// Restore over what a user pastes back: the anonymised output of generated technical text (and,
// beside it, anonymising that text, which restore must beat), a mebibyte of distinct passwords,
// and a short answer against a session of millions of entries.
//
// A restore matches against the session's substitutes through a structure kept with the session
// and brought up to date by the first restore after a run; the benchmarks named "First" include
// that update, the others measure restores once it is done.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "commands/restore.h"
#include "corpus.h"
#include "peak_memory.h"
#include "run_costs.h"
#include "tavel/heap_policy.h"
#include "tavel/pipeline.h"
#include "tavel/session.h"

namespace tavel {
namespace {

// The application's heap policy, set before any benchmark runs, as main does.
[[maybe_unused]] const bool kHeapKept = (keep_heap_between_runs(), true);

// A text anonymised in a fresh session, with that session.
struct Anonymised {
  Session session;
  std::string input;
  std::string output;
};

std::unique_ptr<Anonymised> anonymise(std::string input) {
  auto made = std::make_unique<Anonymised>();
  made->session = std::move(create_session({}).value());
  made->input = std::move(input);
  made->output = anonymize_text(made->session, {made->input, {}, {}}, nullptr).text;
  return made;
}

// Lines "password=…" with a distinct 12-character password each, up to `bytes`.
std::string distinct_passwords(std::size_t bytes) {
  constexpr std::string_view kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text;
  std::uint64_t state = 0x5EED;
  while (text.size() < bytes) {
    text += "password=";
    for (int i = 0; i < 12; ++i) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      text += kChars[(state >> 33) % kChars.size()];
    }
    text += '\n';
  }
  return text;
}

const Anonymised& anonymised_corpus(std::size_t bytes) {
  static std::map<std::size_t, std::unique_ptr<Anonymised>> made;
  auto& slot = made[bytes];
  if (!slot) slot = anonymise(bench::make_technical_corpus(bytes));
  return *slot;
}

const Anonymised& anonymised_passwords() {
  static const std::unique_ptr<Anonymised> made = anonymise(distinct_passwords(1 << 20));
  return *made;
}

void report(benchmark::State& state, std::size_t text_bytes, std::uint64_t restored,
            std::size_t substitutes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text_bytes));
  state.counters["restored"] = static_cast<double>(restored);
  state.counters["substitutes"] = static_cast<double>(substitutes);
  state.counters["max_rss_MB"] = bench::max_rss_megabytes();
}

// Restores the anonymised output; the session stays as the run left it.
void restore_output(benchmark::State& state, const Anonymised& anonymised) {
  SessionMapping& mapping = const_cast<Anonymised&>(anonymised).session.session_mapping;
  restore_text(mapping, "x");  // brings the session's structure up to date
  std::uint64_t restored = 0;
  for (auto _ : state) {
    const RestoreResult result = restore_text(mapping, anonymised.output);
    restored = result.restored;
    benchmark::DoNotOptimize(result.text.data());
  }
  report(state, anonymised.output.size(), restored, mapping.reverse_table.size());
}

void BM_RestoreAnonymisedLog(benchmark::State& state) {
  restore_output(state, anonymised_corpus(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_RestoreAnonymisedLog)
    ->Arg(1 << 18)
    ->Arg(4 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond);

// The same text as the restore above, anonymised in a fresh session each time.
void BM_AnonymiseLog(benchmark::State& state) {
  const AnonymizeRequest request{
      bench::make_technical_corpus(static_cast<std::size_t>(state.range(0))), {}, {}};
  for (auto _ : state) {
    state.PauseTiming();
    Session session = std::move(create_session({}).value());
    state.ResumeTiming();
    benchmark::DoNotOptimize(anonymize_text(session, request, nullptr).text.data());
    state.PauseTiming();
    session = Session();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(request.text.size()));
}
BENCHMARK(BM_AnonymiseLog)
    ->Arg(1 << 18)
    ->Arg(4 << 20)
    ->Arg(10 << 20)
    ->Unit(benchmark::kMillisecond);

// The anonymised 4.46 MB corpus and the same output 4, 8 and 10 times over, against the session
// that anonymised it, after one restore of that size. Past 32 MiB the output is larger than the
// largest block glibc serves from its heap: per megabyte such a restore should still cost about
// what the smallest one does, and stay well under what anonymising costs (BM_AnonymizeRepeatedText
// in pipeline_bench).
void BM_RestoreRepeatedText(benchmark::State& state) {
  static const std::unique_ptr<Anonymised> anonymised = anonymise(bench::repeated_corpus(1));
  SessionMapping& mapping = anonymised->session.session_mapping;
  std::string text;
  for (std::int64_t i = 0; i < state.range(0); ++i) text += anonymised->output;
  restore_text(mapping, text);
  bench::RunCosts costs;
  std::uint64_t restored = 0;
  for (auto _ : state) {
    costs.start();
    restored = restore_text(mapping, text).restored;
    costs.stop();
  }
  report(state, text.size(), restored, mapping.reverse_table.size());
  costs.report(state, text.size());
}
BENCHMARK(BM_RestoreRepeatedText)->Apply(bench::over_repeated_corpus);

void BM_RestorePasswords(benchmark::State& state) { restore_output(state, anonymised_passwords()); }
BENCHMARK(BM_RestorePasswords)->Unit(benchmark::kMillisecond);

// A first restore after the run: the session's structure is brought up to date first.
void BM_FirstRestoreAnonymisedLog(benchmark::State& state) {
  const std::string input = bench::make_technical_corpus(static_cast<std::size_t>(state.range(0)));
  std::uint64_t restored = 0;
  std::size_t substitutes = 0;
  std::size_t output_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<Anonymised> anonymised = anonymise(input);
    state.ResumeTiming();
    const RestoreResult result =
        restore_text(anonymised->session.session_mapping, anonymised->output);
    state.PauseTiming();
    restored = result.restored;
    substitutes = anonymised->session.session_mapping.reverse_table.size();
    output_bytes = anonymised->output.size();
    anonymised.reset();
    state.ResumeTiming();
  }
  report(state, output_bytes, restored, substitutes);
}
BENCHMARK(BM_FirstRestoreAnonymisedLog)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// A session of `count` entries shaped like a long session's: placeholders, e-mail pseudonyms and
// host names under pseudonymous domains.
std::unique_ptr<SessionMapping> huge_mapping(std::size_t count) {
  auto mapping = std::make_unique<SessionMapping>();
  mapping->reverse_table.reserve(count, count * 40);
  std::string substitute;
  std::string original;
  for (std::size_t n = 1; n <= count; ++n) {
    const std::string number = std::to_string(n);
    switch (n % 5) {
      case 0:
        substitute = "<PERSON_" + number + '>';
        break;
      case 1:
        substitute = "user" + number + "@domain" + std::to_string(n % 997) + ".example";
        break;
      case 2:
        substitute = "host-" + number + ".domain" + std::to_string(n % 991) + ".example";
        break;
      default:
        substitute = "<REDACTED_PASSWORD_" + number + '>';
    }
    original = "original-" + number;
    mapping->reverse_table.try_emplace(substitute, original);
  }
  return mapping;
}

// About 2 KB of an assistant's answer quoting a few of the session's substitutes.
std::string short_answer() {
  std::string text;
  for (int i = 0; i < 12; ++i) {
    text += "Le compte <REDACTED_PASSWORD_" + std::to_string(1003 + 25 * i) + "> de user" +
            std::to_string(5001 + 5 * i) + "@domain" + std::to_string((5001 + 5 * i) % 997) +
            ".example est bloque sur 192.0.2.10 ; ";
    text += "voir host-" + std::to_string(7002 + 5 * i) + ".domain" +
            std::to_string((7002 + 5 * i) % 991) + ".example et <PERSON_" +
            std::to_string(9000 + 5 * i) + ">.\n";
  }
  return text;
}

void BM_RestoreShortTextHugeSession(benchmark::State& state) {
  static std::map<std::int64_t, std::unique_ptr<SessionMapping>> made;
  auto& mapping = made[state.range(0)];
  if (!mapping) {
    mapping = huge_mapping(static_cast<std::size_t>(state.range(0)));
    restore_text(*mapping, "x");  // the first restore brings the session's structure up to date
  }
  const std::string text = short_answer();
  std::uint64_t restored = 0;
  for (auto _ : state) {
    const RestoreResult result = restore_text(*mapping, text);
    restored = result.restored;
    benchmark::DoNotOptimize(result.text.data());
  }
  report(state, text.size(), restored, mapping->reverse_table.size());
  state.counters["trie_MB"] = static_cast<double>(mapping->substitute_trie.memory_bytes()) / 1e6;
  state.counters["table_text_MB"] = static_cast<double>(mapping->reverse_table.text_bytes()) / 1e6;
}
BENCHMARK(BM_RestoreShortTextHugeSession)
    ->Arg(1'000'000)
    ->Arg(9'800'000)
    ->Unit(benchmark::kMillisecond);

// Bringing the structure of a session of `count` entries up to date from nothing.
void BM_FirstRestoreHugeSession(benchmark::State& state) {
  const std::string text = short_answer();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<SessionMapping> mapping =
        huge_mapping(static_cast<std::size_t>(state.range(0)));
    state.ResumeTiming();
    benchmark::DoNotOptimize(restore_text(*mapping, text).text.data());
    state.PauseTiming();
    mapping.reset();
    state.ResumeTiming();
  }
  state.counters["max_rss_MB"] = bench::max_rss_megabytes();
}
BENCHMARK(BM_FirstRestoreHugeSession)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavel
