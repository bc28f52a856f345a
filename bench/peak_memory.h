// The peak memory a benchmark reports beside its times.
#pragma once

namespace tavel::bench {

// The largest resident set this process has had so far, in MiB. It only ever grows: a figure for
// one input size comes from running that size alone (--benchmark_filter).
double max_rss_megabytes();

}  // namespace tavel::bench
