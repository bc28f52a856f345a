/*
 * Adds up what a benchmark's timed runs cost: start snapshots the calling thread's page faults,
 * its CPU clock and the monotonic clock, and stop adds the differences to running totals and
 * counts one run. Each stop must follow its own start, because stop subtracts the values the
 * latest start saved. report then divides the totals by the runs and by the megabytes they
 * covered.
 */
#include "run_costs.h"

#include <sys/resource.h>
#include <time.h>

namespace tavel::bench {
namespace {

// Milliseconds as a double, so a reading of 2 s and 500000 ns gives 2000.5.
double clock_ms(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// RUSAGE_THREAD keeps faults taken by other threads out of a run's count.
std::uint64_t page_faults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<std::uint64_t>(usage.ru_minflt + usage.ru_majflt);
}

}  // namespace

void RunCosts::start() {
  started_faults_ = page_faults();
  started_cpu_ms_ = clock_ms(CLOCK_THREAD_CPUTIME_ID);
  started_wall_ms_ = clock_ms(CLOCK_MONOTONIC);
}

// The readings come in the reverse order of start, so the wall interval is the innermost and
// leaves out the other two readings.
void RunCosts::stop() {
  wall_ms_ += clock_ms(CLOCK_MONOTONIC) - started_wall_ms_;
  cpu_ms_ += clock_ms(CLOCK_THREAD_CPUTIME_ID) - started_cpu_ms_;
  faults_ += page_faults() - started_faults_;
  ++runs_;
}

void RunCosts::report(benchmark::State& state, std::size_t text_bytes) const {
  // With no runs nothing is set, which also keeps the divisions below from dividing by zero.
  if (runs_ == 0) return;
  // For example, 5 runs of 4,460,000 bytes come to 22.3 MB.
  const double megabytes = static_cast<double>(runs_) * static_cast<double>(text_bytes) / 1e6;
  state.counters["ms_per_MB"] = wall_ms_ / megabytes;
  state.counters["cpu_ms_per_MB"] = cpu_ms_ / megabytes;
  state.counters["faults_per_run"] = static_cast<double>(faults_) / static_cast<double>(runs_);
  state.counters["faults_per_MB"] = static_cast<double>(faults_) / megabytes;
}

void over_repeated_corpus(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1)->Arg(4)->Arg(8)->Arg(10)->Iterations(5)->Unit(benchmark::kMillisecond);
}

}  // namespace tavel::bench
