// What a benchmark's runs cost per megabyte of their text: wall time, the thread's CPU time and the
// page faults the runs took. A run that faults its memory in again pays for every page it touches
// on top of its work, and on a virtual machine that can cost as much as the work itself; the
// faults count tells that cost apart from the time, which a loaded machine blurs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

namespace tavel::bench {

class RunCosts {
 public:
  // Starts the count of one run.
  void start();
  // Ends it.
  void stop();

  // Sets the counters ms_per_MB (wall), cpu_ms_per_MB, faults_per_run and faults_per_MB over the
  // runs counted, for `text_bytes` bytes a run (MB: 10^6 bytes).
  void report(benchmark::State& state, std::size_t text_bytes) const;

 private:
  std::uint64_t runs_ = 0;
  double wall_ms_ = 0;
  double cpu_ms_ = 0;
  std::uint64_t faults_ = 0;
  double started_wall_ms_ = 0;
  double started_cpu_ms_ = 0;
  std::uint64_t started_faults_ = 0;
};

// Runs a benchmark over repeated_corpus(n) for n = 1, 4, 8 and 10 (its argument), five times each,
// in milliseconds. For Benchmark::Apply.
void over_repeated_corpus(benchmark::internal::Benchmark* benchmark);

}  // namespace tavel::bench
